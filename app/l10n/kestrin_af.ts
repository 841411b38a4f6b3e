<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="af" sourcelanguage="en">
<context>
    <name>AppLocalizations</name>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Allergies</source>
        <translation>Allergieë</translation>
    </message>
</context>
<context>
    <name>AppRoutes</name>
    <message>
        <source>Family</source>
        <translation>Gesin</translation>
    </message>
    <message>
        <source>Billing</source>
        <translation>Fakturering</translation>
    </message>
    <message>
        <source>Fee templates</source>
        <translation>Fooisjablone</translation>
    </message>
    <message>
        <source>Billing settings</source>
        <translation>Faktureringsinstellings</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Fakture</translation>
    </message>
    <message>
        <source>Invoice</source>
        <translation>Faktuur</translation>
    </message>
    <message>
        <source>Overdue accounts</source>
        <translation>Agterstallige rekeninge</translation>
    </message>
    <message>
        <source>Generate invoices</source>
        <translation>Genereer fakture</translation>
    </message>
    <message>
        <source>Child profile</source>
        <translation>Kindprofiel</translation>
    </message>
    <message>
        <source>Weekly content</source>
        <translation>Weeklikse inhoud</translation>
    </message>
    <message>
        <source>Incidents</source>
        <translation>Voorvalle</translation>
    </message>
    <message>
        <source>Add child</source>
        <translation>Voeg kind by</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Foto&apos;s</translation>
    </message>
    <message>
        <source>Upload photos</source>
        <translation>Laai foto&apos;s op</translation>
    </message>
    <message>
        <source>Staff</source>
        <translation>Personeel</translation>
    </message>
    <message>
        <source>Manage children</source>
        <translation>Bestuur kinders</translation>
    </message>
    <message>
        <source>Invite codes</source>
        <translation>Uitnodigingskodes</translation>
    </message>
    <message>
        <source>Audit log</source>
        <translation>Ouditlog</translation>
    </message>
    <message>
        <source>School settings</source>
        <translation>Skoolinstellings</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Boodskap</translation>
    </message>
    <message>
        <source>Manage classes</source>
        <translation>Bestuur klasse</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klas</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Tuis</translation>
    </message>
    <message>
        <source>Classes</source>
        <translation>Klasse</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Families</source>
        <translation>Families</translation>
    </message>
    <message>
        <source>Notices</source>
        <translation>Kennis</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
</context>
<context>
    <name>AuthForms</name>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
    <message>
        <source>Enter a valid email</source>
        <translation>Voer &apos;n geldige e-pos in</translation>
    </message>
    <message>
        <source>Too short</source>
        <translation>Te kort</translation>
    </message>
    <message>
        <source>At least 8 characters</source>
        <translation>Ten minste 8 karakters</translation>
    </message>
    <message>
        <source>Enter your invite code</source>
        <translation>Voer jou uitnodigingskode in</translation>
    </message>
    <message>
        <source>Code should be XXXX-XXXX format</source>
        <translation>Kode moet XXXX-XXXX formaat wees</translation>
    </message>
</context>
<context>
    <name>ChangePasswordSheet</name>
    <message>
        <source>Change Password</source>
        <translation>Verander wagwoord</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Nuwe wagwoord</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>Bevestig nuwe wagwoord</translation>
    </message>
    <message>
        <source>Update Password</source>
        <translation>Werk wagwoord by</translation>
    </message>
</context>
<context>
    <name>ChildIncidentsScreen</name>
    <message>
        <source>Report Incident</source>
        <translation>Rapporteer voorval</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No incidents recorded</source>
        <translation>Geen voorvalle aangeteken nie</translation>
    </message>
</context>
<context>
    <name>ComingSoonScreen</name>
    <message>
        <source>This screen is coming soon.</source>
        <translation>Hierdie skerm kom binnekort.</translation>
    </message>
</context>
<context>
    <name>ComponentGalleryScreen</name>
    <message>
        <source>Component gallery</source>
        <translation>Komponentgalery</translation>
    </message>
    <message>
        <source>Buttons</source>
        <translation>Knoppies</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Stoor</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Voeg by</translation>
    </message>
    <message>
        <source>Avatars</source>
        <translation>Profielfoto&apos;s</translation>
    </message>
    <message>
        <source>Empty and loading</source>
        <translation>Leeg en laai</translation>
    </message>
    <message>
        <source>No classes yet</source>
        <translation>Nog geen klasse nie</translation>
    </message>
    <message>
        <source>Classes you add appear here.</source>
        <translation>Klasse wat jy byvoeg, verskyn hier.</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>Velde</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Naam</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Bedrag</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klas</translation>
    </message>
    <message>
        <source>Butterflies</source>
        <translation>Skoenlappers</translation>
    </message>
    <message>
        <source>Lions</source>
        <translation>Leeus</translation>
    </message>
    <message>
        <source>Note for the parents</source>
        <translation>Nota vir die ouers</translation>
    </message>
    <message>
        <source>Chips</source>
        <translation>Skyfies</translation>
    </message>
    <message>
        <source>Happy</source>
        <translation>Gelukkig</translation>
    </message>
    <message>
        <source>Tired</source>
        <translation>Moeg</translation>
    </message>
    <message>
        <source>Urgent</source>
        <translation>Dringend</translation>
    </message>
    <message>
        <source>Anna</source>
        <translation>Anna</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Betaal</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>Cards and tiles</source>
        <translation>Kaarte en teëls</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Teenwoordig</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Fakture</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontak</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefoon</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Saldo</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Vandag</translation>
    </message>
    <message>
        <source>Report incident</source>
        <translation>Rapporteer voorval</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Wysig</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Vee uit</translation>
    </message>
    <message>
        <source>Lists</source>
        <translation>Lyste</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Klaar</translation>
    </message>
    <message>
        <source>Swipe to mark done</source>
        <translation>Swiep om as klaar te merk</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>Ry %1</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Overlays</source>
        <translation>Oorleggers</translation>
    </message>
    <message>
        <source>Snack bar</source>
        <translation>Kennisgewingstrook</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Gestoor</translation>
    </message>
    <message>
        <source>Bottom sheet</source>
        <translation>Onderste blad</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bevestig</translation>
    </message>
    <message>
        <source>Text input</source>
        <translation>Teksinvoer</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tyd</translation>
    </message>
    <message>
        <source>A bottom sheet</source>
        <translation>&apos;n Onderste blad</translation>
    </message>
    <message>
        <source>Delete announcement?</source>
        <translation>Vee aankondiging uit?</translation>
    </message>
    <message>
        <source>This cannot be undone.</source>
        <translation>Dit kan nie ongedaan gemaak word nie.</translation>
    </message>
    <message>
        <source>Rename class</source>
        <translation>Hernoem klas</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Prente</translation>
    </message>
</context>
<context>
    <name>DailyLogChildTile</name>
    <message>
        <source>Absent</source>
        <translation>Afwesig</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Voltooi</translation>
    </message>
    <message>
        <source>In progress</source>
        <translation>Besig</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Nog nie begin nie</translation>
    </message>
    <message>
        <source>Happy</source>
        <translation>Gelukkig</translation>
    </message>
    <message>
        <source>Tired</source>
        <translation>Moeg</translation>
    </message>
    <message>
        <source>Upset</source>
        <translation>Ontsteld</translation>
    </message>
    <message>
        <source>Unwell</source>
        <translation>Siek</translation>
    </message>
    <message>
        <source>Marked absent</source>
        <translation>As afwesig gemerk</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Teenwoordig</translation>
    </message>
</context>
<context>
    <name>DailyLogScreen</name>
    <message>
        <source>Daily Log</source>
        <translation>Daaglikse log</translation>
    </message>
    <message>
        <source>Error loading children: %1</source>
        <translation>Fout met laai van kinders: %1</translation>
    </message>
    <message>
        <source>Previous day</source>
        <translation>Vorige dag</translation>
    </message>
    <message>
        <source>Next day</source>
        <translation>Volgende dag</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Teenwoordig</translation>
    </message>
    <message>
        <source>Absent</source>
        <translation>Afwesig</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Voltooi</translation>
    </message>
    <message>
        <source>Weekend</source>
        <translation>Naweek</translation>
    </message>
    <message>
        <source>School Closed</source>
        <translation>Skool gesluit</translation>
    </message>
    <message>
        <source>The school is closed on weekends.</source>
        <translation>Die skool is gesluit oor naweke.</translation>
    </message>
    <message>
        <source>The school is closed on this day. No daily logs can be recorded.</source>
        <translation>Die skool is op hierdie dag gesluit. Geen daaglikse logs kan aangeteken word nie.</translation>
    </message>
    <message>
        <source>Error loading logs: %1</source>
        <translation>Fout met laai van logs: %1</translation>
    </message>
    <message>
        <source>No children in this class</source>
        <translation>Geen kinders in hierdie klas nie</translation>
    </message>
    <message>
        <source>Add children to get started</source>
        <translation>Voeg kinders by om te begin</translation>
    </message>
    <message>
        <source>Tap a child to update their log</source>
        <translation>Tik op &apos;n kind om sy log op te dateer</translation>
    </message>
    <message>
        <source>View only — logs can only be edited on the day</source>
        <translation>Slegs kyk — logs kan net op die dag self gewysig word</translation>
    </message>
    <message>
        <source>All present</source>
        <translation>Almal teenwoordig</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Vandag</translation>
    </message>
    <message numerus="yes">
        <source>%n children marked present</source>
        <translation>
            <numerusform>%n kind as teenwoordig gemerk</numerusform>
            <numerusform>%n kinders as teenwoordig gemerk</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DailyLogViewOnlySheet</name>
    <message>
        <source>View only</source>
        <translation>Slegs kyk</translation>
    </message>
    <message>
        <source>Breakfast</source>
        <translation>Ontbyt</translation>
    </message>
    <message>
        <source>Morning Snack</source>
        <translation>Oggendversnapering</translation>
    </message>
    <message>
        <source>Lunch</source>
        <translation>Middagete</translation>
    </message>
    <message>
        <source>Afternoon Snack</source>
        <translation>Middagversnapering</translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n inskrywing</numerusform>
            <numerusform>%n inskrywings</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sessions</source>
        <translation>
            <numerusform>%n sessie</numerusform>
            <numerusform>%n sessies</numerusform>
        </translation>
    </message>
    <message>
        <source>Attendance</source>
        <translation>Bywoning</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Teenwoordig</translation>
    </message>
    <message>
        <source>Absent</source>
        <translation>Afwesig</translation>
    </message>
    <message>
        <source>Mood</source>
        <translation>Gemoed</translation>
    </message>
    <message>
        <source>Nappy Changes</source>
        <translation>Doekverwisselings</translation>
    </message>
    <message>
        <source>Milk / Bottles</source>
        <translation>Melk / Bottels</translation>
    </message>
    <message>
        <source>Sleep</source>
        <translation>Slaap</translation>
    </message>
    <message>
        <source>Sunscreen</source>
        <translation>Sonskerm</translation>
    </message>
    <message>
        <source>Applied</source>
        <translation>Aangewend</translation>
    </message>
    <message>
        <source>Teacher Note</source>
        <translation>Onderwysernota</translation>
    </message>
</context>
<context>
    <name>HomePlaceholder</name>
    <message>
        <source>Home</source>
        <translation>Tuis</translation>
    </message>
</context>
<context>
    <name>IncidentBody</name>
    <message>
        <source>Head</source>
        <translation>Kop</translation>
    </message>
    <message>
        <source>Face</source>
        <translation>Gesig</translation>
    </message>
    <message>
        <source>Mouth/Teeth</source>
        <translation>Mond/Tande</translation>
    </message>
    <message>
        <source>Neck</source>
        <translation>Nek</translation>
    </message>
    <message>
        <source>Shoulder</source>
        <translation>Skouer</translation>
    </message>
    <message>
        <source>Upper Arm</source>
        <translation>Boarm</translation>
    </message>
    <message>
        <source>Elbow</source>
        <translation>Elmboog</translation>
    </message>
    <message>
        <source>Forearm</source>
        <translation>Voorarm</translation>
    </message>
    <message>
        <source>Hand/Fingers</source>
        <translation>Hand/Vingers</translation>
    </message>
    <message>
        <source>Chest</source>
        <translation>Bors</translation>
    </message>
    <message>
        <source>Stomach</source>
        <translation>Maag</translation>
    </message>
    <message>
        <source>Upper Back</source>
        <translation>Bo-rug</translation>
    </message>
    <message>
        <source>Lower Back</source>
        <translation>Onderrug</translation>
    </message>
    <message>
        <source>Hip</source>
        <translation>Heup</translation>
    </message>
    <message>
        <source>Upper Leg</source>
        <translation>Bobeen</translation>
    </message>
    <message>
        <source>Knee</source>
        <translation>Knie</translation>
    </message>
    <message>
        <source>Lower Leg</source>
        <translation>Onderbeen</translation>
    </message>
    <message>
        <source>Ankle</source>
        <translation>Enkel</translation>
    </message>
    <message>
        <source>Foot/Toes</source>
        <translation>Voet/Tone</translation>
    </message>
</context>
<context>
    <name>IncidentCard</name>
    <message>
        <source>First Aid</source>
        <translation>Eerstehulp</translation>
    </message>
</context>
<context>
    <name>IncidentChildPickerSheet</name>
    <message>
        <source>Select Child</source>
        <translation>Kies kind</translation>
    </message>
    <message>
        <source>Search by name or class…</source>
        <translation>Soek op naam of klas…</translation>
    </message>
    <message numerus="yes">
        <source>%n child(ren)</source>
        <translation>
            <numerusform>%n kind</numerusform>
            <numerusform>%n kinders</numerusform>
        </translation>
    </message>
    <message>
        <source>No children match &quot;%1&quot;</source>
        <translation>Geen kinders pas by &quot;%1&quot; nie</translation>
    </message>
</context>
<context>
    <name>IncidentForms</name>
    <message>
        <source>Minor</source>
        <translation>Gering</translation>
    </message>
    <message>
        <source>Small bump, scratch, or graze. No medical attention needed.</source>
        <translation>Klein stamp, krap of skraap. Geen mediese hulp nodig nie.</translation>
    </message>
    <message>
        <source>e.g. fell over, small scratch</source>
        <translation>bv. omgeval, klein krap</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>Matig</translation>
    </message>
    <message>
        <source>Visible injury that may need basic treatment. Parent should be informed.</source>
        <translation>Sigbare besering wat moontlik basiese behandeling benodig. Ouer moet ingelig word.</translation>
    </message>
    <message>
        <source>e.g. bleeding cut, bruise, swelling</source>
        <translation>bv. bloeiende sny, kneusing, swelling</translation>
    </message>
    <message>
        <source>Serious</source>
        <translation>Ernstig</translation>
    </message>
    <message>
        <source>Requires medical attention. Parent must be contacted immediately.</source>
        <translation>Benodig mediese aandag. Ouer moet onmiddellik gekontak word.</translation>
    </message>
    <message>
        <source>e.g. head injury, broken bone, allergic reaction</source>
        <translation>bv. kopbesering, gebreekte been, allergiese reaksie</translation>
    </message>
    <message>
        <source>Please describe what happened</source>
        <translation>Beskryf asseblief wat gebeur het</translation>
    </message>
    <message>
        <source>Please describe what action was taken</source>
        <translation>Beskryf asseblief watter aksie geneem is</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritiek</translation>
    </message>
</context>
<context>
    <name>IncidentReportScreen</name>
    <message>
        <source>Report Incident</source>
        <translation>Rapporteer voorval</translation>
    </message>
    <message>
        <source>Add Involved Child</source>
        <translation>Voeg betrokke kind by</translation>
    </message>
    <message>
        <source>Select a child who was also involved in this incident</source>
        <translation>Kies &apos;n kind wat ook by hierdie voorval betrokke was</translation>
    </message>
    <message>
        <source>This report will be visible to school admin and the child’s parents. If other children are involved, parents will only see their own child’s name — never the other children.</source>
        <translation>Hierdie verslag sal sigbaar wees vir die skooladmin en die kind se ouers. As ander kinders betrokke is, sal ouers slegs hul eie kind se naam sien — nooit die ander kinders nie.</translation>
    </message>
    <message>
        <source>Which child was this incident about?</source>
        <translation>Oor watter kind handel hierdie voorval?</translation>
    </message>
    <message>
        <source>When did it happen?</source>
        <translation>Wanneer het dit gebeur?</translation>
    </message>
    <message>
        <source>How serious is the injury?</source>
        <translation>Hoe ernstig is die besering?</translation>
    </message>
    <message>
        <source>Where on the body? (tap all that apply)</source>
        <translation>Waar op die liggaam? (tik almal wat van toepassing is)</translation>
    </message>
    <message>
        <source>What happened?</source>
        <translation>Wat het gebeur?</translation>
    </message>
    <message>
        <source>Describe how the incident occurred. This will be visible to the child’s parents.</source>
        <translation>Beskryf hoe die voorval plaasgevind het. Dit sal sigbaar wees vir die kind se ouers.</translation>
    </message>
    <message>
        <source>e.g. During outdoor play, the child tripped over a step and fell…</source>
        <translation>bv. Tydens buitespel het die kind oor &apos;n trap gestruikel en geval…</translation>
    </message>
    <message>
        <source>What did you do about it?</source>
        <translation>Wat het jy daaroor gedoen?</translation>
    </message>
    <message>
        <source>Describe any treatment or action taken. Parents will see this.</source>
        <translation>Beskryf enige behandeling of aksie geneem. Ouers sal dit sien.</translation>
    </message>
    <message>
        <source>e.g. Applied ice pack to swelling, cleaned and covered the graze…</source>
        <translation>bv. Yspak op swelling toegedien, die skraap skoongemaak en bedek…</translation>
    </message>
    <message>
        <source>First Aid Given</source>
        <translation>Eerstehulp toegedien</translation>
    </message>
    <message>
        <source>Was any first aid treatment administered?</source>
        <translation>Is enige eerstehulpbehandeling toegedien?</translation>
    </message>
    <message>
        <source>Were other children involved?</source>
        <translation>Was ander kinders betrokke?</translation>
    </message>
    <message>
        <source>If another child was part of this incident, add them here. Parents will NOT see other children’s names.</source>
        <translation>As &apos;n ander kind deel van hierdie voorval was, voeg hulle hier by. Ouers sal NIE ander kinders se name sien nie.</translation>
    </message>
    <message>
        <source>Who witnessed the incident? (optional)</source>
        <translation>Wie was getuie van die voorval? (opsioneel)</translation>
    </message>
    <message>
        <source>e.g. Teacher Sarah, Parent at gate</source>
        <translation>bv. Juffrou Sarah, ouer by die hek</translation>
    </message>
    <message>
        <source>Submit Report</source>
        <translation>Dien verslag in</translation>
    </message>
</context>
<context>
    <name>InvolvedChildCard</name>
    <message>
        <source>Involved</source>
        <translation>Betrokke</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>This is the ONLY message their parent will see about this incident. Don’t mention other children’s names.</source>
        <translation>Dit is die ENIGSTE boodskap wat hul ouer oor hierdie voorval sal sien. Moenie ander kinders se name noem nie.</translation>
    </message>
</context>
<context>
    <name>KestrinAvatar</name>
    <message>
        <source>Take Photo</source>
        <translation>Take Photo</translation>
    </message>
    <message>
        <source>Choose from Gallery</source>
        <translation>Choose from Gallery</translation>
    </message>
    <message>
        <source>Position photo</source>
        <translation>Position photo</translation>
    </message>
</context>
<context>
    <name>KestrinChip</name>
    <message>
        <source>Delete</source>
        <translation>Vee uit</translation>
    </message>
</context>
<context>
    <name>KestrinCodeText</name>
    <message>
        <source>Copy</source>
        <translation>Kopieer</translation>
    </message>
    <message>
        <source>Copied!</source>
        <translation>Gekopieer!</translation>
    </message>
</context>
<context>
    <name>KestrinDatePicker</name>
    <message>
        <source>Select date</source>
        <translation>Kies datum</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Vorige maand</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Volgende maand</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Kanselleer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KestrinDialogActions</name>
    <message>
        <source>Cancel</source>
        <translation>Kanselleer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KestrinImagePicker</name>
    <message>
        <source>Choose photos</source>
        <translation>Kies foto&apos;s</translation>
    </message>
    <message>
        <source>Choose a photo</source>
        <translation>Kies &apos;n foto</translation>
    </message>
    <message>
        <source>Images (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic)</source>
        <translation>Prente (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic)</translation>
    </message>
</context>
<context>
    <name>KestrinListRules</name>
    <message>
        <source>99+</source>
        <translation>99+</translation>
    </message>
</context>
<context>
    <name>KestrinMonthCalendar</name>
    <message>
        <source>Previous month</source>
        <translation>Vorige maand</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Volgende maand</translation>
    </message>
</context>
<context>
    <name>KestrinNavigationRail</name>
    <message>
        <source>Kestrin</source>
        <translation>Kestrin</translation>
    </message>
</context>
<context>
    <name>KestrinOverflowMenu</name>
    <message>
        <source>More options</source>
        <translation>Meer opsies</translation>
    </message>
</context>
<context>
    <name>KestrinScaffold</name>
    <message>
        <source>Back</source>
        <translation>Terug</translation>
    </message>
</context>
<context>
    <name>KestrinSearchField</name>
    <message>
        <source>Clear</source>
        <translation>Maak skoon</translation>
    </message>
</context>
<context>
    <name>KestrinTextInputDialog</name>
    <message>
        <source>Save</source>
        <translation>Stoor</translation>
    </message>
</context>
<context>
    <name>KestrinTimePicker</name>
    <message>
        <source>Select time</source>
        <translation>Kies tyd</translation>
    </message>
    <message>
        <source>Hour</source>
        <translation>Uur</translation>
    </message>
    <message>
        <source>Minute</source>
        <translation>Minuut</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Kanselleer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LanguageSelectorCard</name>
    <message>
        <source>Language</source>
        <translation>Taal</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Engels</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Stelsel</translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Kestrin Staff</source>
        <translation>Kestrin Personeel</translation>
    </message>
    <message>
        <source>Sign in to your school account</source>
        <translation>Teken in by jou skool se rekening</translation>
    </message>
    <message>
        <source>Email address</source>
        <translation>E-posadres</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Wagwoord</translation>
    </message>
    <message>
        <source>Forgot password?</source>
        <translation>Wagwoord vergeet?</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Teken in</translation>
    </message>
    <message>
        <source>Have an invite code?</source>
        <translation>Het jy &apos;n uitnodigingskode?</translation>
    </message>
    <message>
        <source>Sign up</source>
        <translation>Sign up</translation>
    </message>
</context>
<context>
    <name>MainShell</name>
    <message>
        <source>Home</source>
        <translation>Tuis</translation>
    </message>
    <message>
        <source>Classes</source>
        <translation>Klasse</translation>
    </message>
    <message>
        <source>My Class</source>
        <translation>My Klas</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Notices</source>
        <translation>Kennis</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Foto&apos;s</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profiel</translation>
    </message>
    <message>
        <source>Tap to retry</source>
        <translation>Tik om weer te probeer</translation>
    </message>
    <message>
        <source>You&apos;re offline — showing cached content</source>
        <translation>Jy is vanlyn — wys gekaste inhoud</translation>
    </message>
    <message>
        <source>Families</source>
        <translation>Families</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) pending sync</source>
        <translation>
            <numerusform>%n verandering wag vir sinkronisering</numerusform>
            <numerusform>%n veranderinge wag vir sinkronisering</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You&apos;re offline — %n change(s) queued</source>
        <translation>
            <numerusform>Jy is vanlyn — %n verandering in wagry</numerusform>
            <numerusform>Jy is vanlyn — %n veranderinge in wagry</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) could not be saved</source>
        <translation>
            <numerusform>%n verandering kon nie gestoor word nie</numerusform>
            <numerusform>%n veranderinge kon nie gestoor word nie</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) could not be saved: %1</source>
        <translation>
            <numerusform>%n verandering kon nie gestoor word nie: %1</numerusform>
            <numerusform>%n veranderinge kon nie gestoor word nie: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Tap to dismiss</source>
        <translation>Tik om toe te maak</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>Super Admin</source>
        <translation>Super-admin</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>Administrateur</translation>
    </message>
    <message>
        <source>Headmaster</source>
        <translation>Skoolhoof</translation>
    </message>
    <message>
        <source>Teacher</source>
        <translation>Onderwyser</translation>
    </message>
    <message>
        <source>Relief Teacher</source>
        <translation>Hulponderwyser</translation>
    </message>
    <message>
        <source>Parent</source>
        <translation>Ouer</translation>
    </message>
    <message>
        <source>No role assigned</source>
        <translation>Geen rol toegewys nie</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Laai tans…</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Nie gestel nie</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
    <message>
        <source>Minimum 8 characters</source>
        <translation>Minimum 8 karakters</translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation>Wagwoorde stem nie ooreen nie</translation>
    </message>
    <message>
        <source>Failed to update name: %1</source>
        <translation>Kon nie naam bywerk nie: %1</translation>
    </message>
    <message>
        <source>Failed to save birthday: %1</source>
        <translation>Kon nie verjaarsdag stoor nie: %1</translation>
    </message>
    <message>
        <source>Failed to delete account: %1</source>
        <translation>Kon nie rekening uitvee nie: %1</translation>
    </message>
    <message>
        <source>Birthday saved</source>
        <translation>Verjaarsdag gestoor</translation>
    </message>
    <message>
        <source>Your account has been deleted.</source>
        <translation>Jou rekening is uitgevee.</translation>
    </message>
    <message>
        <source>Failed to update password. Please try again.</source>
        <translation>Kon nie wagwoord bywerk nie. Probeer weer.</translation>
    </message>
    <message>
        <source>Password updated successfully.</source>
        <translation>Wagwoord suksesvol bygewerk.</translation>
    </message>
</context>
<context>
    <name>ProfileHeader</name>
    <message>
        <source>Back</source>
        <translation>Terug</translation>
    </message>
    <message>
        <source>Edit name</source>
        <translation>Wysig naam</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Stoor</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Kanselleer</translation>
    </message>
</context>
<context>
    <name>ProfileScreen</name>
    <message>
        <source>Personal Information</source>
        <translation>Persoonlike inligting</translation>
    </message>
    <message>
        <source>Email address</source>
        <translation>E-posadres</translation>
    </message>
    <message>
        <source>Birthday</source>
        <translation>Verjaarsdag</translation>
    </message>
    <message>
        <source>Work Details</source>
        <translation>Werkbesonderhede</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rol</translation>
    </message>
    <message>
        <source>School</source>
        <translation>Skool</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Voorkoms</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sekuriteit</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Verander wagwoord</translation>
    </message>
    <message>
        <source>Update your account password</source>
        <translation>Werk jou rekening se wagwoord by</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Teken uit</translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>Skrap rekening</translation>
    </message>
    <message>
        <source>Select your birthday</source>
        <translation>Kies jou verjaarsdag</translation>
    </message>
    <message>
        <source>Are you sure you want to sign out?</source>
        <translation>Is jy seker jy wil uitteken?</translation>
    </message>
    <message>
        <source>This will permanently delete your Kestrin account and all associated data. This cannot be undone.</source>
        <translation>Hierdie sal jou Kestrin-rekening en alle verwante data permanent uitvee. Dit kan nie ongedaan gemaak word nie.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Verwyder</translation>
    </message>
</context>
<context>
    <name>RouterErrorPage</name>
    <message>
        <source>Page Not Found</source>
        <translation>Bladsy nie gevind nie</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Tuis</translation>
    </message>
</context>
<context>
    <name>RouterView</name>
    <message>
        <source>%1 %2 names no QML type</source>
        <translation>%1 %2 is geen QML-tipe nie</translation>
    </message>
</context>
<context>
    <name>SignUpScreen</name>
    <message>
        <source>Join your school</source>
        <translation>Sluit aan by jou skool</translation>
    </message>
    <message>
        <source>Enter the invite code your admin gave you</source>
        <translation>Voer die uitnodigingskode in wat jou admin aan jou gegee het</translation>
    </message>
    <message>
        <source>Invite Code</source>
        <translation>Uitnodigingskode</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Naam</translation>
    </message>
    <message>
        <source>Surname</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>Create Account</source>
        <translation>Skep rekening</translation>
    </message>
    <message>
        <source>YOUR NAME</source>
        <translation>YOUR NAME</translation>
    </message>
    <message>
        <source>EMAIL ADDRESS</source>
        <translation>EMAIL ADDRESS</translation>
    </message>
    <message>
        <source>PASSWORD</source>
        <translation>PASSWORD</translation>
    </message>
    <message>
        <source>Min. 8 characters</source>
        <translation>Min. 8 characters</translation>
    </message>
    <message>
        <source>Already have an account?</source>
        <translation>Already have an account?</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Sign in</translation>
    </message>
</context>
<context>
    <name>SnackBar</name>
    <message>
        <source>Error: %1</source>
        <extracomment>A failed action&apos;s message; %1 is the error&apos;s own text.</extracomment>
        <translation>Fout: %1</translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Kestrin Staff</source>
        <translation>Kestrin Personeel</translation>
    </message>
    <message>
        <source>Every day, beautifully tracked</source>
        <translation>Elke dag, mooi vasgelê</translation>
    </message>
</context>
<context>
    <name>ThemeSelectorCard</name>
    <message>
        <source>App Theme</source>
        <translation>App-tema</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Lig</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Stelsel</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Donker</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Release notes</source>
        <translation>Vrystellingsnotas</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Maak toe</translation>
    </message>
</context>
<context>
    <name>WaitingAccessScreen</name>
    <message>
        <source>Almost there!</source>
        <translation>Amper daar!</translation>
    </message>
    <message>
        <source>Your account has been created, but you haven&apos;t been added to a school yet.</source>
        <translation>Jou rekening is geskep, maar jy is nog nie by &apos;n skool gevoeg nie.</translation>
    </message>
    <message>
        <source>Ask your school administrator to add your email address to the school.</source>
        <translation>Vra jou skool-administrateur om jou e-posadres by die skool te voeg.</translation>
    </message>
    <message>
        <source>Your registered email</source>
        <translation>Jou geregistreerde e-pos</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Kyk weer</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Teken uit</translation>
    </message>
</context>
<context>
    <name>kestrin::ChildIncidentsViewModel</name>
    <message>
        <source>%1 — Incidents</source>
        <translation>%1 — Voorvalle</translation>
    </message>
    <message>
        <source>%1 has no incident reports</source>
        <translation>%1 het geen voorvalverslae nie</translation>
    </message>
</context>
<context>
    <name>kestrin::ImagePickerController</name>
    <message>
        <source>No camera was found on this computer.</source>
        <translation>Geen kamera is op hierdie rekenaar gevind nie.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be opened as a picture.</source>
        <translation>
            <numerusform>%n lêer kon nie as &apos;n prent oopgemaak word nie.</numerusform>
            <numerusform>%n lêers kon nie as prente oopgemaak word nie.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kestrin::IncidentReportViewModel</name>
    <message>
        <source>Message for %1’s parent</source>
        <translation>Boodskap vir %1 se ouer</translation>
    </message>
    <message>
        <source>e.g. %1 was involved in a playground incident. We spoke to them about it…</source>
        <translation>bv. %1 was betrokke by &apos;n speelgrondvoorval. Ons het met hulle daaroor gepraat…</translation>
    </message>
    <message>
        <source>Tap to select a child…</source>
        <translation>Tik om &apos;n kind te kies…</translation>
    </message>
    <message>
        <source>No more children to add</source>
        <translation>Geen ander kinders om by te voeg nie</translation>
    </message>
    <message>
        <source>No children match &quot;%1&quot;</source>
        <translation>Geen kinders pas by &quot;%1&quot; nie</translation>
    </message>
    <message>
        <source>Please select a child</source>
        <translation>Kies asseblief &apos;n kind</translation>
    </message>
    <message>
        <source>Incident report saved</source>
        <translation>Voorvalverslag gestoor</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
<context>
    <name>kestrin::KestrinAvatarController</name>
    <message>
        <source>Profile photo updated</source>
        <translation>Profile photo updated</translation>
    </message>
    <message>
        <source>Failed to upload photo</source>
        <translation>Failed to upload photo</translation>
    </message>
</context>
<context>
    <name>kestrin::LoginViewModel</name>
    <message>
        <source>Invalid email or password.</source>
        <translation>Ongeldige e-pos of wagwoord.</translation>
    </message>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>Iets het fout gegaan. Probeer weer.</translation>
    </message>
    <message>
        <source>Enter your email address first.</source>
        <translation>Voer eers jou e-posadres in.</translation>
    </message>
    <message>
        <source>Password reset email sent.</source>
        <translation>Wagwoord-terugstel-e-pos gestuur.</translation>
    </message>
</context>
<context>
    <name>kestrin::TimeAgo</name>
    <message>
        <source>%1m ago</source>
        <translation>%1m gelede</translation>
    </message>
    <message>
        <source>%1h ago</source>
        <translation>%1u gelede</translation>
    </message>
    <message>
        <source>%1d ago</source>
        <translation>%1d gelede</translation>
    </message>
</context>
<context>
    <name>kestrin::UpdateNotice</name>
    <message>
        <source>Update available</source>
        <translation>Opdatering beskikbaar</translation>
    </message>
    <message>
        <source>Kestrin Staff %1 is available. You have version %2.</source>
        <translation>Kestrin Staff %1 is beskikbaar. Jy het weergawe %2.</translation>
    </message>
    <message>
        <source>You&apos;re up to date</source>
        <translation>Jy is op datum</translation>
    </message>
    <message>
        <source>Kestrin Staff %1 is the newest version.</source>
        <translation>Kestrin Staff %1 is die nuutste weergawe.</translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation>Opdateringskontrole het misluk</translation>
    </message>
    <message>
        <source>The update server could not be reached. Try again later.</source>
        <translation>Die opdateringsbediener kon nie bereik word nie. Probeer later weer.</translation>
    </message>
</context>
</TS>
