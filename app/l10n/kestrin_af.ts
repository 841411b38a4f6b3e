<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="af" sourcelanguage="en">
<context>
    <name>AddChildScreen</name>
    <message>
        <source>Add Child</source>
        <translation>Voeg kind by</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Stoor</translation>
    </message>
    <message>
        <source>PERSONAL INFO</source>
        <translation>PERSONAL INFO</translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Voornaam</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Geboortedatum</translation>
    </message>
    <message>
        <source>Tap to select</source>
        <translation>Tik om te kies</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geslag</translation>
    </message>
    <message>
        <source>CLASS</source>
        <translation>CLASS</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klas</translation>
    </message>
    <message>
        <source>PERMISSIONS</source>
        <translation>PERMISSIONS</translation>
    </message>
    <message>
        <source>Photo Consent</source>
        <translation>Toestemming vir foto&apos;s</translation>
    </message>
    <message>
        <source>Parent consents to photos of this child</source>
        <translation>Ouer gee toestemming vir foto&apos;s van hierdie kind</translation>
    </message>
    <message>
        <source>HEALTH NOTES</source>
        <translation>HEALTH NOTES</translation>
    </message>
    <message>
        <source>Medical Notes (optional)</source>
        <translation>Mediese notas (opsioneel)</translation>
    </message>
    <message>
        <source>Allergies, conditions, medications…</source>
        <translation>Allergieë, toestande, medikasie…</translation>
    </message>
    <message>
        <source>Dietary Notes (optional)</source>
        <translation>Dieet-notas (opsioneel)</translation>
    </message>
    <message>
        <source>Dietary restrictions, preferences…</source>
        <translation>Dieetbeperkings, voorkeure…</translation>
    </message>
    <message>
        <source>Please select date of birth</source>
        <translation>Kies asseblief geboortedatum</translation>
    </message>
    <message>
        <source>Please select a class</source>
        <translation>Kies asseblief &apos;n klas</translation>
    </message>
    <message>
        <source>%1 added and linked to family</source>
        <translation>%1 bygevoeg en aan familie gekoppel</translation>
    </message>
    <message>
        <source>%1 added successfully</source>
        <translation>%1 suksesvol bygevoeg</translation>
    </message>
</context>
<context>
    <name>AdminHub</name>
    <message>
        <source>School Settings</source>
        <translation>Skoolinstellings</translation>
    </message>
    <message>
        <source>School details, operating days, closures</source>
        <translation>Skoolbesonderhede, bedryfsdae, sluitings</translation>
    </message>
    <message>
        <source>Manage Children</source>
        <translation>Bestuur kinders</translation>
    </message>
    <message>
        <source>Add, view and edit enrolled children</source>
        <translation>Voeg by, bekyk en wysig ingeskrewe kinders</translation>
    </message>
    <message>
        <source>Manage Classes</source>
        <translation>Bestuur klasse</translation>
    </message>
    <message>
        <source>View and configure classes</source>
        <translation>Bekyk en stel klasse op</translation>
    </message>
    <message>
        <source>Staff Management</source>
        <translation>Personeel-bestuur</translation>
    </message>
    <message>
        <source>Invite staff and manage access</source>
        <translation>Nooi personeel uit en bestuur toegang</translation>
    </message>
    <message>
        <source>Billing</source>
        <translation>Rekenings</translation>
    </message>
    <message>
        <source>Invoices, fees, families and payments</source>
        <translation>Fakture, fooie, families en betalings</translation>
    </message>
    <message>
        <source>Incident Reports</source>
        <translation>Voorvalverslae</translation>
    </message>
    <message>
        <source>View all incident reports</source>
        <translation>Bekyk alle voorvalverslae</translation>
    </message>
    <message>
        <source>Audit Log</source>
        <translation>Ouditlogboek</translation>
    </message>
    <message>
        <source>View system audit trail</source>
        <translation>Bekyk stelsel-ouditspoor</translation>
    </message>
</context>
<context>
    <name>AnnouncementDetailSheet</name>
    <message>
        <source>URGENT NOTICE</source>
        <translation>DRINGENDE KENNISGEWING</translation>
    </message>
    <message>
        <source>Mark as read</source>
        <translation>Merk as gelees</translation>
    </message>
    <message>
        <source>Move back to active</source>
        <translation>Skuif terug na aktief</translation>
    </message>
    <message>
        <source>Delete announcement</source>
        <translation>Skrap aankondiging</translation>
    </message>
</context>
<context>
    <name>AnnouncementTile</name>
    <message>
        <source>URGENT</source>
        <translation>DRINGEND</translation>
    </message>
</context>
<context>
    <name>AnnouncementsContent</name>
    <message>
        <source>All caught up!</source>
        <translation>Alles opgevang!</translation>
    </message>
    <message>
        <source>No active announcements.</source>
        <translation>Geen aktiewe aankondigings nie.</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vee uit</translation>
    </message>
</context>
<context>
    <name>AnnouncementsScreen</name>
    <message>
        <source>Announcements</source>
        <translation>Aankondigings</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Herlaai</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nuut</translation>
    </message>
    <message>
        <source>Error loading announcements</source>
        <translation>Fout met laai van aankondigings</translation>
    </message>
    <message>
        <source>No announcements yet</source>
        <translation>Nog geen aankondigings nie</translation>
    </message>
    <message>
        <source>Tap + to send one to parents.</source>
        <translation>Tik + om een na ouers te stuur.</translation>
    </message>
    <message>
        <source>Past (%1)</source>
        <translation>Vorige (%1)</translation>
    </message>
    <message>
        <source>Class notice</source>
        <translation>Klas-kennisgewing</translation>
    </message>
    <message>
        <source>School-wide</source>
        <translation>Hele skool</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gestuur</translation>
    </message>
    <message>
        <source>Scheduled</source>
        <translation>Geskeduleer</translation>
    </message>
</context>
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
    <name>AttendanceCard</name>
    <message>
        <source>Could not load attendance</source>
        <translation>Kon nie bywoning laai nie</translation>
    </message>
    <message>
        <source>Today&apos;s Attendance</source>
        <translation>Vandag se bywoning</translation>
    </message>
    <message>
        <source>No children enrolled yet</source>
        <translation>Nog geen kinders ingeskryf nie</translation>
    </message>
    <message>
        <source>present</source>
        <translation>teenwoordig</translation>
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
        <source>Not logged</source>
        <translation>Nie aangeteken nie</translation>
    </message>
</context>
<context>
    <name>AuditDetailSheet</name>
    <message>
        <source>No field differences detected.</source>
        <translation>Geen veldverskille opgemerk nie.</translation>
    </message>
</context>
<context>
    <name>AuditLogScreen</name>
    <message>
        <source>Audit Log</source>
        <translation>Ouditlogboek</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No audit entries</source>
        <translation>Geen ouditinskrywings nie</translation>
    </message>
    <message>
        <source>System activity will appear here</source>
        <translation>Stelselaktiwiteit sal hier verskyn</translation>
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
    <name>Billing</name>
    <message>
        <source>Pending</source>
        <translation>Hangend</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Betaal</translation>
    </message>
    <message>
        <source>Partial</source>
        <translation>Gedeeltelik</translation>
    </message>
    <message>
        <source>Overdue</source>
        <translation>Agterstallig</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Gekanselleer</translation>
    </message>
    <message>
        <source>Cash</source>
        <translation>Kontant</translation>
    </message>
    <message>
        <source>EFT</source>
        <translation>EFT</translation>
    </message>
    <message>
        <source>PayFast</source>
        <translation>PayFast</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Ander</translation>
    </message>
    <message numerus="yes">
        <source>%n accounts</source>
        <translation>
            <numerusform>%n rekening</numerusform>
            <numerusform>%n rekeninge</numerusform>
        </translation>
    </message>
    <message>
        <source>Due %1</source>
        <translation>Verval %1</translation>
    </message>
    <message>
        <source>Sibling discount (%1%)</source>
        <translation>Broer/sus-afslag (%1%)</translation>
    </message>
    <message>
        <source>Fully paid</source>
        <translation>Volledig betaal</translation>
    </message>
    <message>
        <source>%1 remaining</source>
        <translation>%1 oor</translation>
    </message>
    <message>
        <source>Ref: %1</source>
        <translation>Verw: %1</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
    <message>
        <source>Enter a valid amount</source>
        <translation>Voer &apos;n geldige bedrag in</translation>
    </message>
    <message>
        <source>15+ days overdue</source>
        <translation>15+ dae agterstallig</translation>
    </message>
    <message>
        <source>8–14 days overdue</source>
        <translation>8–14 dae agterstallig</translation>
    </message>
    <message>
        <source>1–7 days overdue</source>
        <translation>1–7 dae agterstallig</translation>
    </message>
    <message numerus="yes">
        <source>%n overdue accounts</source>
        <translation>
            <numerusform>%n agterstallige rekening</numerusform>
            <numerusform>%n agterstallige rekeninge</numerusform>
        </translation>
    </message>
    <message>
        <source>No family</source>
        <translation>Geen familie</translation>
    </message>
    <message>
        <source>Tuition</source>
        <translation>Tuition</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>Once-off</source>
        <translation>Eenmalig</translation>
    </message>
    <message>
        <source>this class</source>
        <translation>hierdie klas</translation>
    </message>
    <message>
        <source>All classes</source>
        <translation>Alle klasse</translation>
    </message>
    <message>
        <source>A tuition template already exists for %1. Edit the existing one instead.</source>
        <translation>&apos;n Skoolgeld-sjabloon bestaan reeds vir %1. Wysig die bestaande een eerder.</translation>
    </message>
    <message>
        <source>Total due: %1</source>
        <translation>Totaal verskuldig: %1</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alles</translation>
    </message>
    <message>
        <source>The billing settings could not be loaded, so nothing was saved. Try again in a moment.</source>
        <translation>Die rekeninginstellings kon nie gelaai word nie, dus is niks gestoor nie. Probeer oor &apos;n oomblik weer.</translation>
    </message>
    <message>
        <source>Settings saved</source>
        <translation>Instellings gestoor</translation>
    </message>
    <message>
        <source>Active (%1)</source>
        <translation>Aktief (%1)</translation>
    </message>
    <message>
        <source>Inactive (%1)</source>
        <translation>Onaktief (%1)</translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot;?

Existing invoices generated from this template will not be affected.</source>
        <translation>Skrap &quot;%1&quot;?

Bestaande fakture wat van hierdie sjabloon gegenereer is, sal nie geraak word nie.</translation>
    </message>
    <message>
        <source>Due date: %1</source>
        <translation>Vervaldatum: %1</translation>
    </message>
    <message>
        <source>Sibling %</source>
        <translation>Broer/sus %</translation>
    </message>
    <message>
        <source>Monthly Tuition (%1)</source>
        <translation>Maandelikse skoolgeld (%1)</translation>
    </message>
    <message>
        <source>Extra &amp; Once-off Fees (%1)</source>
        <translation>Ekstra &amp; eenmalige fooie (%1)</translation>
    </message>
    <message>
        <source>Select at least one fee template to generate invoices.</source>
        <translation>Kies ten minste een fooi-sjabloon om fakture te genereer.</translation>
    </message>
    <message numerus="yes">
        <source>Will generate invoices for %n fee types for all active children in %1.</source>
        <translation>
            <numerusform>Sal fakture genereer vir %n fooi-tipe vir alle aktiewe kinders in %1.</numerusform>
            <numerusform>Sal fakture genereer vir %n fooi-tipes vir alle aktiewe kinders in %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Generate %n fee types for %1?

An invoice will be created for every active enrolled child.</source>
        <translation>
            <numerusform>Genereer %n fooi-tipe vir %1?

&apos;n Faktuur sal vir elke aktiewe ingeskrewe kind geskep word.</numerusform>
            <numerusform>Genereer %n fooi-tipes vir %1?

&apos;n Faktuur sal vir elke aktiewe ingeskrewe kind geskep word.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done! %n invoices generated successfully.</source>
        <translation>
            <numerusform>Klaar! %n faktuur suksesvol gegenereer.</numerusform>
            <numerusform>Klaar! %n fakture suksesvol gegenereer.</numerusform>
        </translation>
    </message>
    <message>
        <source>None</source>
        <translation>Geen</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation>
            <numerusform>%n dae</numerusform>
            <numerusform>%n dae</numerusform>
        </translation>
    </message>
    <message>
        <source>No discount</source>
        <translation>Geen afslag</translation>
    </message>
    <message>
        <source>%1% off</source>
        <translation>%1% afslag</translation>
    </message>
    <message>
        <source>1st child</source>
        <translation>1ste kind</translation>
    </message>
    <message>
        <source>2nd child</source>
        <translation>2de kind</translation>
    </message>
    <message>
        <source>3rd child</source>
        <translation>3de kind</translation>
    </message>
    <message>
        <source>%1th child</source>
        <translation>%1de kind</translation>
    </message>
    <message>
        <source>Nothing was cancelled: this invoice already has payments. Its status is %1.</source>
        <translation>Niks is gekanselleer nie: hierdie faktuur het reeds betalings. Sy status is %1.</translation>
    </message>
    <message>
        <source>Nothing was cancelled: only a pending invoice can be cancelled, and this one is %1.</source>
        <translation>Niks is gekanselleer nie: slegs &apos;n hangende faktuur kan gekanselleer word, en hierdie een is %1.</translation>
    </message>
    <message>
        <source>A payment of %1 is already recorded for this invoice. Nothing was changed.</source>
        <translation>&apos;n Betaling van %1 is reeds vir hierdie faktuur aangeteken. Niks is verander nie.</translation>
    </message>
    <message>
        <source>This invoice is cancelled. No payment was recorded.</source>
        <translation>Hierdie faktuur is gekanselleer. Geen betaling is aangeteken nie.</translation>
    </message>
</context>
<context>
    <name>BillingHubScreen</name>
    <message>
        <source>Billing</source>
        <translation>Rekenings</translation>
    </message>
    <message>
        <source>Outstanding</source>
        <translation>Uitstaande</translation>
    </message>
    <message>
        <source>Overdue</source>
        <translation>Agterstallig</translation>
    </message>
    <message numerus="yes">
        <source>%n accounts</source>
        <translation>
            <numerusform>%n rekening</numerusform>
            <numerusform>%n rekeninge</numerusform>
        </translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aksies</translation>
    </message>
    <message>
        <source>Generate
Invoices</source>
        <translation>Genereer
fakture</translation>
    </message>
    <message>
        <source>View
Overdue</source>
        <translation>Bekyk
agterstallige</translation>
    </message>
    <message>
        <source>View
Invoices</source>
        <translation>Bekyk
fakture</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Bestuur</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Fakture</translation>
    </message>
    <message>
        <source>View and manage all fee assignments</source>
        <translation>Bekyk en bestuur alle fooi-toekennings</translation>
    </message>
    <message>
        <source>Children with outstanding payments</source>
        <translation>Kinders met uitstaande betalings</translation>
    </message>
    <message>
        <source>Fee Structure</source>
        <translation>Fooistruktuur</translation>
    </message>
    <message>
        <source>Fee Templates</source>
        <translation>Fooi-sjablone</translation>
    </message>
    <message>
        <source>Create and manage recurring fee definitions</source>
        <translation>Skep en bestuur herhalende fooi-definisies</translation>
    </message>
    <message>
        <source>Billing Settings</source>
        <translation>Rekening-instellings</translation>
    </message>
    <message>
        <source>Due dates, bank details, sibling discounts</source>
        <translation>Vervaldatums, bankbesonderhede, broer/sus-afslag</translation>
    </message>
</context>
<context>
    <name>BillingSettingsScreen</name>
    <message>
        <source>Billing Settings</source>
        <translation>Rekening-instellings</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Stoor</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Payment Schedule</source>
        <translation>Betalingskedule</translation>
    </message>
    <message>
        <source>Due Day</source>
        <translation>Vervaldag</translation>
    </message>
    <message>
        <source>Day of month fees are due</source>
        <translation>Dag van die maand wanneer fooie verval</translation>
    </message>
    <message>
        <source>Grace Period</source>
        <translation>Genadeperiode</translation>
    </message>
    <message>
        <source>Days before marking as overdue</source>
        <translation>Dae voor as agterstallig gemerk word</translation>
    </message>
    <message>
        <source>Sibling Discounts</source>
        <translation>Broer/sus-afslag</translation>
    </message>
    <message>
        <source>Applied to fee templates with &quot;Apply sibling discount&quot; enabled. Children are sorted oldest-first within each family.</source>
        <translation>Word toegepas op fooi-sjablone met &quot;Pas broer/sus-afslag toe&quot; geaktiveer. Kinders word oudste-eerste binne elke familie gesorteer.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Add rank</source>
        <translation>Voeg rangorde by</translation>
    </message>
    <message>
        <source>Bank Details for EFT Payments</source>
        <translation>Bankbesonderhede vir EFT-betalings</translation>
    </message>
    <message>
        <source>Shown on invoices sent to parents.</source>
        <translation>Word op fakture aan ouers gewys.</translation>
    </message>
    <message>
        <source>Bank name</source>
        <translation>Bank-naam</translation>
    </message>
    <message>
        <source>e.g. FNB, Standard Bank</source>
        <translation>bv. FNB, Standard Bank</translation>
    </message>
    <message>
        <source>Account holder</source>
        <translation>Rekeninghouer</translation>
    </message>
    <message>
        <source>Account number</source>
        <translation>Rekeningnommer</translation>
    </message>
    <message>
        <source>Branch code</source>
        <translation>Takkode</translation>
    </message>
    <message>
        <source>Payment reference prefix</source>
        <translation>Betalingsverwysing-voorvoegsel</translation>
    </message>
    <message>
        <source>Parents use: PREFIX-CHILDNAME as reference</source>
        <translation>Ouers gebruik: VOORVOEGSEL-KINDNAAM as verwysing</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Stoor instellings</translation>
    </message>
</context>
<context>
    <name>BoundingBoxEditor</name>
    <message>
        <source>Skip privacy protection?</source>
        <translation>Slaan privaatheidbeskerming oor?</translation>
    </message>
    <message>
        <source>All tagged parents will see the full unblurred photo including other children. Skip only if the children have mutual consent or the photo is already private.</source>
        <translation>Alle gemerkte ouers sal die volle, ongedimde foto sien insluitend ander kinders. Slaan slegs oor as die kinders se ouers wedersydse toestemming gegee het of die foto reeds privaat is.</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Gaan terug</translation>
    </message>
    <message>
        <source>Skip anyway</source>
        <translation>Slaan in elk geval oor</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Maak toe</translation>
    </message>
    <message>
        <source>Tag faces</source>
        <translation>Merk gesigte</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Slaan oor</translation>
    </message>
</context>
<context>
    <name>CalendarContent</name>
    <message>
        <source>Delete event?</source>
        <translation>Skrap gebeurtenis?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Kanselleer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Wysig</translation>
    </message>
</context>
<context>
    <name>CalendarDayPanel</name>
    <message>
        <source>Weekend 🎉</source>
        <translation>Naweek 🎉</translation>
    </message>
    <message>
        <source>No log yet for this date.</source>
        <translation>Nog geen log vir hierdie datum nie.</translation>
    </message>
    <message>
        <source>No log recorded for this day.</source>
        <translation>Geen log aangeteken vir hierdie dag nie.</translation>
    </message>
    <message>
        <source>%1 present</source>
        <translation>%1 teenwoordig</translation>
    </message>
    <message>
        <source>%1 absent</source>
        <translation>%1 afwesig</translation>
    </message>
    <message>
        <source>Open %1 Daily Log</source>
        <translation>Open %1 se daaglikse log</translation>
    </message>
    <message>
        <source>Start %1 Log</source>
        <translation>Begin %1 se log</translation>
    </message>
    <message>
        <source>%1’s Birthday – turns %2</source>
        <translation>%1 se verjaarsdag – word %2</translation>
    </message>
    <message>
        <source>%1 – %2 (turns %3)</source>
        <translation>%1 – %2 (word %3)</translation>
    </message>
    <message>
        <source>School Event</source>
        <translation>Skoolgebeurtenis</translation>
    </message>
    <message>
        <source>Market Day</source>
        <translation>Markdag</translation>
    </message>
    <message>
        <source>Holiday / School Closed</source>
        <translation>Vakansiedag / Skool gesluit</translation>
    </message>
    <message>
        <source>Celebration</source>
        <translation>Viering</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Ander</translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot; from the calendar?</source>
        <translation>Verwyder &quot;%1&quot; uit die kalender?</translation>
    </message>
</context>
<context>
    <name>CalendarEventForm</name>
    <message>
        <source>Specific classes</source>
        <translation>Spesifieke klasse</translation>
    </message>
    <message>
        <source>All classes</source>
        <translation>Alle klasse</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation>
            <numerusform>%n dag</numerusform>
            <numerusform>%n dae</numerusform>
        </translation>
    </message>
    <message>
        <source>Select at least one class</source>
        <translation>Kies ten minste een klas</translation>
    </message>
    <message>
        <source>Edit Event</source>
        <translation>Wysig gebeurtenis</translation>
    </message>
    <message>
        <source>New Event</source>
        <translation>Nuwe gebeurtenis</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
    <message>
        <source>Add to Calendar</source>
        <translation>Voeg by kalender</translation>
    </message>
</context>
<context>
    <name>CalendarEventFormSheet</name>
    <message>
        <source>Event title</source>
        <translation>Gebeurtenis-titel</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Beskrywing (opsioneel)</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Begin</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Einde</translation>
    </message>
    <message>
        <source>Event Type</source>
        <translation>Gebeurtenistipe</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Sigbaarheid</translation>
    </message>
    <message>
        <source>Select Classes</source>
        <translation>Kies klasse</translation>
    </message>
    <message>
        <source>Repeat yearly</source>
        <translation>Herhaal jaarliks</translation>
    </message>
    <message>
        <source>Show this event every year on the same date</source>
        <translation>Wys hierdie gebeurtenis elke jaar op dieselfde datum</translation>
    </message>
</context>
<context>
    <name>CalendarScreen</name>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Add event</source>
        <translation>Voeg gebeurtenis by</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Herlaai</translation>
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
    <name>ChildDetailsTab</name>
    <message>
        <source>ALLERGY ALERT</source>
        <translation>ALLERGIE-WAARSKUWING</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Besonderhede</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Ouderdom</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Geboortedatum</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geslag</translation>
    </message>
    <message>
        <source>Enrolled</source>
        <translation>Ingeskryf</translation>
    </message>
    <message>
        <source>Photo Consent</source>
        <translation>Toestemming vir foto&apos;s</translation>
    </message>
    <message>
        <source>Allergies</source>
        <translation>Allergieë</translation>
    </message>
    <message>
        <source>Medical Conditions</source>
        <translation>Mediese toestande</translation>
    </message>
    <message>
        <source>Medical Notes</source>
        <translation>Mediese notas</translation>
    </message>
    <message>
        <source>Dietary Notes</source>
        <translation>Dieet-notas</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>Vinnige aksies</translation>
    </message>
    <message>
        <source>Daily Log</source>
        <translation>Daaglikse log</translation>
    </message>
    <message>
        <source>Incidents</source>
        <translation>Voorvalle</translation>
    </message>
    <message>
        <source>Medication: %1</source>
        <translation>Medikasie: %1</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Toegestaan</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>Nie toegestaan nie</translation>
    </message>
</context>
<context>
    <name>ChildEditSheet</name>
    <message>
        <source>Edit Child</source>
        <translation>Wysig kind</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Stoor</translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Voornaam</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Geboortedatum</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geslag</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Manlik</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Vroulik</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klas</translation>
    </message>
    <message>
        <source>Photo Consent</source>
        <translation>Toestemming vir foto&apos;s</translation>
    </message>
    <message>
        <source>Medical Notes</source>
        <translation>Mediese notas</translation>
    </message>
    <message>
        <source>Any medical information…</source>
        <translation>Enige mediese inligting…</translation>
    </message>
    <message>
        <source>Dietary Notes</source>
        <translation>Dieet-notas</translation>
    </message>
    <message>
        <source>Dietary restrictions, preferences…</source>
        <translation>Dieetbeperkings, voorkeure…</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
    <message>
        <source>Please select a class</source>
        <translation>Kies asseblief &apos;n klas</translation>
    </message>
</context>
<context>
    <name>ChildFamilyView</name>
    <message>
        <source>This child</source>
        <translation>Hierdie kind</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No parents/guardians added yet</source>
        <translation>Nog geen ouers/voogde bygevoeg nie</translation>
    </message>
    <message>
        <source>App linked</source>
        <translation>App gekoppel</translation>
    </message>
    <message>
        <source>View Full Family Profile</source>
        <translation>Bekyk volle familieprofiel</translation>
    </message>
    <message>
        <source>No family linked</source>
        <translation>Geen familie gekoppel nie</translation>
    </message>
    <message>
        <source>Link to Family</source>
        <translation>Koppel aan familie</translation>
    </message>
    <message>
        <source>Create New Family</source>
        <translation>Skep nuwe familie</translation>
    </message>
    <message>
        <source>Select an existing family (e.g. a sibling’s family)</source>
        <translation>Kies &apos;n bestaande familie (bv. &apos;n broer/suster se familie)</translation>
    </message>
    <message>
        <source>No families exist yet. Create one first.</source>
        <translation>Daar bestaan nog geen families nie. Skep eers een.</translation>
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
    <name>ChildLogEditor</name>
    <message>
        <source>ALLERGY</source>
        <translation>ALLERGIE</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Vorige</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Volgende</translation>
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
        <source>Arrival Mood</source>
        <translation>Aankoms-gemoed</translation>
    </message>
    <message>
        <source>Notes on arrival mood (optional)</source>
        <translation>Notas oor aankoms-gemoed (opsioneel)</translation>
    </message>
    <message>
        <source>Mood Throughout the Day</source>
        <translation>Gemoed deur die dag</translation>
    </message>
    <message>
        <source>e.g. cheered up after lunch</source>
        <translation>bv. het na middagete opgevrolik</translation>
    </message>
    <message>
        <source>Meals</source>
        <translation>Etes</translation>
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
        <translation>Namiddagversnapering</translation>
    </message>
    <message>
        <source>Milk / Bottles</source>
        <translation>Melk / Bottels</translation>
    </message>
    <message>
        <source>Add Milk</source>
        <translation>Voeg melk by</translation>
    </message>
    <message>
        <source>Naps</source>
        <translation>Dutjies</translation>
    </message>
    <message>
        <source>Add Sleep Period</source>
        <translation>Voeg slaaptyd by</translation>
    </message>
    <message>
        <source>Nappy Changes</source>
        <translation>Doek verwisselings</translation>
    </message>
    <message>
        <source>Add Nappy Change</source>
        <translation>Voeg doekverwisseling by</translation>
    </message>
    <message>
        <source>Potty / Toilet</source>
        <translation>Potjie / Toilet</translation>
    </message>
    <message>
        <source>Pees</source>
        <translation>Piepies</translation>
    </message>
    <message>
        <source>Poos</source>
        <translation>Poefies</translation>
    </message>
    <message>
        <source>Potty notes (optional)</source>
        <translation>Potjie-notas (opsioneel)</translation>
    </message>
    <message>
        <source>Accidents</source>
        <translation>Ongelukkies</translation>
    </message>
    <message>
        <source>Soiled / Wet clothes</source>
        <translation>Vuil / Nat klere</translation>
    </message>
    <message>
        <source>Accident notes (optional)</source>
        <translation>Ongelukkie-notas (opsioneel)</translation>
    </message>
    <message>
        <source>Sunscreen</source>
        <translation>Sonskerm</translation>
    </message>
    <message>
        <source>Sunscreen applied</source>
        <translation>Sonskerm aangewend</translation>
    </message>
    <message>
        <source>Teacher Note</source>
        <translation>Juffrou-notas</translation>
    </message>
    <message>
        <source>Write a note for parents...</source>
        <translation>Skryf &apos;n nota vir ouers...</translation>
    </message>
    <message>
        <source>Save &amp; Close</source>
        <translation>Stoor &amp; Sluit</translation>
    </message>
    <message numerus="yes">
        <source>%n allergies</source>
        <translation>
            <numerusform>%n allergie</numerusform>
            <numerusform>%n allergieë</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n conditions</source>
        <translation>
            <numerusform>%n toestand</numerusform>
            <numerusform>%n toestande</numerusform>
        </translation>
    </message>
    <message>
        <source>Medical Alert: %1</source>
        <translation>Mediese waarskuwing: %1</translation>
    </message>
    <message>
        <source>Error saving: %1</source>
        <translation>Fout met stoor: %1</translation>
    </message>
    <message>
        <source>Wet</source>
        <translation>Nat</translation>
    </message>
    <message>
        <source>Dirty</source>
        <translation>Vuil</translation>
    </message>
    <message>
        <source>Wet &amp; Dirty</source>
        <translation>Nat &amp; Vuil</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>Droog</translation>
    </message>
    <message>
        <source>Not today: this is the log of %1. It is saved on that day.</source>
        <translation>Nie vandag nie: dit is die log van %1. Dit word op daardie dag gestoor.</translation>
    </message>
</context>
<context>
    <name>ChildPickerSheet</name>
    <message>
        <source>Select Child</source>
        <translation>Kies kind</translation>
    </message>
    <message>
        <source>Search by name or class…</source>
        <translation>Soek op naam of klas…</translation>
    </message>
    <message>
        <source>No children match &quot;%1&quot;</source>
        <translation>Geen kinders pas by &quot;%1&quot; nie</translation>
    </message>
</context>
<context>
    <name>ChildProfileContent</name>
    <message>
        <source>Details</source>
        <translation>Besonderhede</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
</context>
<context>
    <name>ChildProfileHeader</name>
    <message>
        <source>Back</source>
        <translation>Terug</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Wysig</translation>
    </message>
    <message>
        <source>Allergy</source>
        <translation>Allergie</translation>
    </message>
</context>
<context>
    <name>ChildProfileScreen</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
<context>
    <name>ClassCard</name>
    <message>
        <source>Log Today</source>
        <translation>Teken vandag aan</translation>
    </message>
    <message>
        <source>Weekly Plan</source>
        <translation>Weeklikse plan</translation>
    </message>
</context>
<context>
    <name>ClassDetailContent</name>
    <message>
        <source>Back</source>
        <translation>Terug</translation>
    </message>
    <message>
        <source>Log Today</source>
        <translation>Teken vandag aan</translation>
    </message>
    <message>
        <source>Weekly Plan</source>
        <translation>Weeklikse plan</translation>
    </message>
    <message>
        <source>Children</source>
        <translation>Kinders</translation>
    </message>
    <message>
        <source>No children yet</source>
        <translation>Nog geen kinders nie</translation>
    </message>
    <message>
        <source>Add children to get started</source>
        <translation>Voeg kinders by om te begin</translation>
    </message>
    <message>
        <source>Add Child</source>
        <translation>Voeg kind by</translation>
    </message>
    <message>
        <source>ALLERGY</source>
        <translation>ALLERGIE</translation>
    </message>
</context>
<context>
    <name>ClassDetailScreen</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Laai tans…</translation>
    </message>
    <message>
        <source>%1 capacity</source>
        <translation>%1 kapasiteit</translation>
    </message>
</context>
<context>
    <name>ClassFormSheet</name>
    <message>
        <source>Edit Class</source>
        <translation>Wysig klas</translation>
    </message>
    <message>
        <source>Add Class</source>
        <translation>Voeg klas by</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>Klas-naam</translation>
    </message>
    <message>
        <source>e.g. Sunflowers, Grade R</source>
        <translation>bv. Sonneblomme, Graad R</translation>
    </message>
    <message>
        <source>Age Group</source>
        <translation>Ouderdomsgroep</translation>
    </message>
    <message>
        <source>e.g. 3–4 years</source>
        <translation>bv. 3–4 jaar</translation>
    </message>
    <message>
        <source>Max Children</source>
        <translation>Maks kinders</translation>
    </message>
    <message>
        <source>e.g. 20</source>
        <translation>bv. 20</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Kleur</translation>
    </message>
    <message>
        <source>Daily Log Features</source>
        <translation>Daaglikse log-funksies</translation>
    </message>
    <message>
        <source>Choose which sections appear in the daily log for this class.</source>
        <translation>Kies watter afdelings in die daaglikse log vir hierdie klas verskyn.</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
    <message>
        <source>Create Class</source>
        <translation>Skep klas</translation>
    </message>
</context>
<context>
    <name>ClassListScreen</name>
    <message>
        <source>Something went wrong</source>
        <translation>Iets het fout gegaan</translation>
    </message>
    <message>
        <source>No class assigned</source>
        <translation>Geen klas toegewys nie</translation>
    </message>
    <message>
        <source>Ask your administrator to assign you to a class.</source>
        <translation>Vra jou administrateur om jou aan &apos;n klas toe te wys.</translation>
    </message>
    <message>
        <source>Classes</source>
        <translation>Klasse</translation>
    </message>
    <message>
        <source>No classes yet</source>
        <translation>Nog geen klasse nie</translation>
    </message>
    <message>
        <source>Classes will appear here once created.</source>
        <translation>Klasse sal hier verskyn sodra dit geskep is.</translation>
    </message>
    <message numerus="yes">
        <source>%n classes</source>
        <translation>
            <numerusform>%n klas</numerusform>
            <numerusform>%n klasse</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 children</source>
        <translation>%1 kinders</translation>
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
        <translation>Verwyder</translation>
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
    <name>CreateAnnouncementScreen</name>
    <message>
        <source>New Announcement</source>
        <translation>Nuwe aankondiging</translation>
    </message>
    <message>
        <source>Take Photo</source>
        <translation>Neem foto</translation>
    </message>
    <message>
        <source>Choose from Gallery</source>
        <translation>Kies uit galery</translation>
    </message>
    <message>
        <source>TITLE</source>
        <translation>TITLE</translation>
    </message>
    <message>
        <source>e.g. School closed on Friday</source>
        <translation>bv. Skool gesluit op Vrydag</translation>
    </message>
    <message>
        <source>MESSAGE</source>
        <translation>MESSAGE</translation>
    </message>
    <message>
        <source>Write your message to parents...</source>
        <translation>Skryf jou boodskap aan ouers...</translation>
    </message>
    <message>
        <source>PHOTOS</source>
        <translation>FOTO&apos;S</translation>
    </message>
    <message>
        <source>Add photos (optional)</source>
        <translation>Voeg foto&apos;s by (opsioneel)</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>OPTIONS</translation>
    </message>
    <message>
        <source>Urgent</source>
        <translation>Dringend</translation>
    </message>
    <message>
        <source>Highlights announcement in red</source>
        <translation>Lig aankondiging in rooi uit</translation>
    </message>
    <message>
        <source>School-wide</source>
        <translation>Hele skool</translation>
    </message>
    <message>
        <source>Send to all classes</source>
        <translation>Stuur na alle klasse</translation>
    </message>
    <message>
        <source>Class Notice</source>
        <translation>Klaskennisgewing</translation>
    </message>
    <message>
        <source>This notice will be shared with your class only</source>
        <translation>Hierdie kennisgewing sal slegs met jou klas gedeel word</translation>
    </message>
    <message>
        <source>CLASS</source>
        <translation>CLASS</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klas</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Stuur</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
</context>
<context>
    <name>CreateFamilySheet</name>
    <message>
        <source>New Family</source>
        <translation>Nuwe familie</translation>
    </message>
    <message>
        <source>A debtor code and family invite code will be auto-generated.</source>
        <translation>&apos;n Debiteurkode en familie-uitnodigingskode sal outomaties geskep word.</translation>
    </message>
    <message>
        <source>Family surname</source>
        <translation>Familie-van</translation>
    </message>
    <message>
        <source>e.g. Vantrel</source>
        <translation>bv. Vantrel</translation>
    </message>
    <message>
        <source>Notes (optional)</source>
        <translation>Notas (opsioneel)</translation>
    </message>
    <message>
        <source>e.g. Parents separated, contact mom only</source>
        <translation>bv. Ouers geskei, kontak net ma</translation>
    </message>
    <message>
        <source>Create Family</source>
        <translation>Skep familie</translation>
    </message>
</context>
<context>
    <name>CurrentStaffTab</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No staff members yet</source>
        <translation>Nog geen personeellede nie</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>Onaktief</translation>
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
    <name>DailyLogContent</name>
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
        <source>Today</source>
        <translation>Vandag</translation>
    </message>
    <message numerus="yes">
        <source>%n children marked present</source>
        <translation>
            <numerusform>%n kinders as teenwoordig gemerk</numerusform>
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
        <translation>Namiddagversnapering</translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n inskrywings</numerusform>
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
        <translation>Doek verwisselings</translation>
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
        <translation>Juffrou-notas</translation>
    </message>
</context>
<context>
    <name>DashboardScreen</name>
    <message>
        <source>Quick Actions</source>
        <translation>Vinnige aksies</translation>
    </message>
    <message>
        <source>Recent Notices</source>
        <translation>Onlangse kennisgewings</translation>
    </message>
    <message>
        <source>See all</source>
        <translation>Sien alles</translation>
    </message>
    <message>
        <source>No announcements yet</source>
        <translation>Nog geen aankondigings nie</translation>
    </message>
    <message>
        <source>Good night</source>
        <translation>Goeie nag</translation>
    </message>
    <message>
        <source>Good morning</source>
        <translation>Goeie môre</translation>
    </message>
    <message>
        <source>Good afternoon</source>
        <translation>Goeie middag</translation>
    </message>
    <message>
        <source>Good evening</source>
        <translation>Goeie naand</translation>
    </message>
    <message>
        <source>Children</source>
        <translation>Kinders</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Boodskappe</translation>
    </message>
    <message>
        <source>%1 new</source>
        <translation>%1 nuut</translation>
    </message>
    <message>
        <source>Incidents</source>
        <translation>Voorvalle</translation>
    </message>
    <message>
        <source>today</source>
        <translation>vandag</translation>
    </message>
    <message>
        <source>Overdue</source>
        <translation>Agterstallig</translation>
    </message>
    <message>
        <source>%1 accts</source>
        <translation>%1 rekn.</translation>
    </message>
    <message>
        <source>%1 overdue</source>
        <translation>%1 agterstallig</translation>
    </message>
    <message numerus="yes">
        <source>%n accounts need attention</source>
        <translation>
            <numerusform>%n rekening benodig aandag</numerusform>
            <numerusform>%n rekeninge benodig aandag</numerusform>
        </translation>
    </message>
    <message>
        <source>Daily Logs</source>
        <translation>Daaglikse logs</translation>
    </message>
    <message>
        <source>View class registers</source>
        <translation>Bekyk klasregisters</translation>
    </message>
    <message>
        <source>Families</source>
        <translation>Families</translation>
    </message>
    <message>
        <source>Manage households</source>
        <translation>Bestuur huishoudings</translation>
    </message>
    <message>
        <source>Enrol Child</source>
        <translation>Skryf kind in</translation>
    </message>
    <message>
        <source>Add a new learner</source>
        <translation>Voeg &apos;n nuwe leerder by</translation>
    </message>
    <message>
        <source>View &amp; file reports</source>
        <translation>Bekyk &amp; dien verslae in</translation>
    </message>
    <message>
        <source>Report an incident</source>
        <translation>Rapporteer &apos;n voorval</translation>
    </message>
    <message>
        <source>Notices</source>
        <translation>Kennisgewings</translation>
    </message>
    <message>
        <source>Post to your class</source>
        <translation>Plaas aan jou klas</translation>
    </message>
    <message numerus="yes">
        <source>%n children</source>
        <translation>
            <numerusform>%n kinders</numerusform>
            <numerusform>%n kinders</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EditFamilySheet</name>
    <message>
        <source>Edit Family</source>
        <translation>Wysig familie</translation>
    </message>
    <message>
        <source>Family name</source>
        <translation>Familienaam</translation>
    </message>
    <message>
        <source>Notes (optional)</source>
        <translation>Notas (opsioneel)</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
</context>
<context>
    <name>EditSchoolSheet</name>
    <message>
        <source>Edit School Details</source>
        <translation>Wysig skoolbesonderhede</translation>
    </message>
    <message>
        <source>School name</source>
        <translation>Skoolnaam</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adres</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefoon</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-pos</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Something went wrong on this computer, so this could not be shown or done. Try again.</source>
        <translation>Iets het op hierdie rekenaar skeefgeloop, dus kon dit nie gewys of gedoen word nie. Probeer weer.</translation>
    </message>
    <message>
        <source>The server could not be reached. Try again when the connection is back.</source>
        <translation>Die bediener kon nie bereik word nie. Probeer weer wanneer die verbinding terug is.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to go on.</source>
        <translation>Jy is afgeteken. Teken weer in om voort te gaan.</translation>
    </message>
    <message>
        <source>You do not have permission to do this.</source>
        <translation>Jy het nie toestemming om dit te doen nie.</translation>
    </message>
    <message>
        <source>This clashes with what is already stored, so it was not saved.</source>
        <translation>Dit bots met wat reeds gestoor is, dus is dit nie gestoor nie.</translation>
    </message>
    <message>
        <source>The server could not finish this. Try again later.</source>
        <translation>Die bediener kon dit nie voltooi nie. Probeer later weer.</translation>
    </message>
    <message>
        <source>The server did not accept this.</source>
        <translation>Die bediener het dit nie aanvaar nie.</translation>
    </message>
    <message>
        <source>It could not be found: it may have been removed, or you may no longer have access to it.</source>
        <translation>Dit kon nie gevind word nie: dit is dalk verwyder, of jy het dalk nie meer toegang daartoe nie.</translation>
    </message>
</context>
<context>
    <name>FamiliesScreen</name>
    <message>
        <source>Families</source>
        <translation>Families</translation>
    </message>
    <message>
        <source>Add Family</source>
        <translation>Voeg familie by</translation>
    </message>
    <message>
        <source>Search families…</source>
        <translation>Soek families…</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No families match your search</source>
        <translation>Geen families pas by jou soektog nie</translation>
    </message>
    <message>
        <source>No families yet</source>
        <translation>Nog geen families nie</translation>
    </message>
    <message>
        <source>Create a family to group children and parents together.</source>
        <translation>Skep &apos;n familie om kinders en ouers saam te groepeer.</translation>
    </message>
</context>
<context>
    <name>FamilyDetailScreen</name>
    <message>
        <source>Debtor Code</source>
        <translation>Debiteurkode</translation>
    </message>
    <message>
        <source>Edit debtor code</source>
        <translation>Wysig debiteurkode</translation>
    </message>
    <message>
        <source>Family Code (share with parents)</source>
        <translation>Familiekode (deel met ouers)</translation>
    </message>
    <message>
        <source>Generate new code</source>
        <translation>Genereer nuwe kode</translation>
    </message>
    <message>
        <source>Outstanding Balance</source>
        <translation>Uitstaande balans</translation>
    </message>
    <message>
        <source>Children</source>
        <translation>Kinders</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No children linked to this family yet</source>
        <translation>Nog geen kinders aan hierdie familie gekoppel nie</translation>
    </message>
    <message>
        <source>Remove from family</source>
        <translation>Verwyder uit familie</translation>
    </message>
    <message>
        <source>Unlink %1 from this family?

The child will not be deleted, just removed from this family.</source>
        <translation>Ontkoppel %1 van hierdie familie?

Die kind sal nie uitgevee word nie, slegs uit hierdie familie verwyder.</translation>
    </message>
    <message>
        <source>Parents / Guardians</source>
        <translation>Ouers / Voogde</translation>
    </message>
    <message>
        <source>No parents added yet</source>
        <translation>Nog geen ouers bygevoeg nie</translation>
    </message>
    <message>
        <source>Remove %1 from this family?

This will also revoke their app access to the children in this family.</source>
        <translation>Verwyder %1 uit hierdie familie?

Dit sal ook hul toegang tot die kinders in hierdie familie herroep.</translation>
    </message>
    <message>
        <source>Remove %1 from this family?</source>
        <translation>Verwyder %1 uit hierdie familie?</translation>
    </message>
    <message>
        <source>Primary Contact</source>
        <translation>Primêre kontak</translation>
    </message>
    <message>
        <source>Billing</source>
        <translation>Rekenings</translation>
    </message>
    <message>
        <source>Emergency</source>
        <translation>Noodgeval</translation>
    </message>
    <message>
        <source>App linked</source>
        <translation>App gekoppel</translation>
    </message>
    <message>
        <source>Not yet linked to app</source>
        <translation>Nog nie aan app gekoppel nie</translation>
    </message>
    <message>
        <source>Medical Summary</source>
        <translation>Mediese opsomming</translation>
    </message>
    <message>
        <source>No invoices for this family yet</source>
        <translation>Nog geen fakture vir hierdie familie nie</translation>
    </message>
    <message>
        <source>Edit Debtor Code</source>
        <translation>Wysig debiteurkode</translation>
    </message>
    <message>
        <source>Debtor code</source>
        <translation>Debiteurkode</translation>
    </message>
    <message>
        <source>e.g. 1001</source>
        <translation>bv. 1001</translation>
    </message>
    <message>
        <source>Regenerate Code?</source>
        <translation>Hergenereer kode?</translation>
    </message>
    <message>
        <source>The old code will stop working immediately. Anyone who hasn’t activated yet will need the new code.</source>
        <translation>Die ou kode sal onmiddellik ophou werk. Enigeen wat nog nie geaktiveer het nie, sal die nuwe kode benodig.</translation>
    </message>
    <message>
        <source>Regenerate</source>
        <translation>Hergenereer</translation>
    </message>
    <message>
        <source>Remove from Family</source>
        <translation>Verwyder uit familie</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Remove Parent</source>
        <translation>Verwyder ouer</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
    <message>
        <source>No class assigned</source>
        <translation>Geen klas toegewys nie</translation>
    </message>
    <message>
        <source>Edit Family</source>
        <translation>Wysig familie</translation>
    </message>
    <message>
        <source>Link Child</source>
        <translation>Koppel kind</translation>
    </message>
    <message>
        <source>Add Parent</source>
        <translation>Voeg ouer by</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Wysig</translation>
    </message>
</context>
<context>
    <name>FamilyDetailViewModel</name>
    <message>
        <source>Another family already has the debtor code %1.</source>
        <translation>&apos;n Ander familie het reeds die debiteurkode %1.</translation>
    </message>
</context>
<context>
    <name>FamilySheets</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Mother</source>
        <translation>Ma</translation>
    </message>
    <message>
        <source>Father</source>
        <translation>Pa</translation>
    </message>
    <message>
        <source>Guardian</source>
        <translation>Voog</translation>
    </message>
    <message>
        <source>Grandparent</source>
        <translation>Grootouer</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Ander</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
    <message>
        <source>No class</source>
        <translation>Geen klas</translation>
    </message>
</context>
<context>
    <name>FamilyViews</name>
    <message>
        <source>%1 · %2</source>
        <extracomment>The counts of a family: &quot;2 children · 1 parent&quot;.</extracomment>
        <translation>%1 · %2</translation>
    </message>
    <message numerus="yes">
        <source>%n children</source>
        <translation>
            <numerusform>%n kind</numerusform>
            <numerusform>%n kinders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n parents</source>
        <translation>
            <numerusform>%n ouer</numerusform>
            <numerusform>%n ouers</numerusform>
        </translation>
    </message>
    <message>
        <source>+%1 more outstanding</source>
        <translation>+%1 meer uitstaande</translation>
    </message>
    <message numerus="yes">
        <source>%n paid invoices</source>
        <translation>
            <numerusform>%n betaalde faktuur</numerusform>
            <numerusform>%n betaalde fakture</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FeeTemplateSheet</name>
    <message>
        <source>Edit Fee Template</source>
        <translation>Wysig fooi-sjabloon</translation>
    </message>
    <message>
        <source>New Fee Template</source>
        <translation>Nuwe fooi-sjabloon</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Naam</translation>
    </message>
    <message>
        <source>e.g. Monthly Tuition, Art Class Fee</source>
        <translation>bv. Maandelikse skoolgeld, kunsklasfooi</translation>
    </message>
    <message>
        <source>Amount (R)</source>
        <translation>Bedrag (R)</translation>
    </message>
    <message>
        <source>Class (optional)</source>
        <translation>Klas (opsioneel)</translation>
    </message>
    <message>
        <source>Leave empty for all classes</source>
        <translation>Los leeg vir alle klasse</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Tuition</source>
        <translation>Tuition</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Maandeliks</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>Add-on</source>
        <translation>Bykomend</translation>
    </message>
    <message>
        <source>Once-off</source>
        <translation>Eenmalig</translation>
    </message>
    <message>
        <source>One-time</source>
        <translation>Eenmalig</translation>
    </message>
    <message>
        <source>Recurring</source>
        <translation>Herhalend</translation>
    </message>
    <message>
        <source>One time</source>
        <translation>Eenmaal</translation>
    </message>
    <message>
        <source>Apply sibling discount</source>
        <translation>Pas broer/sus-afslag toe</translation>
    </message>
    <message>
        <source>Discount applies when siblings are enrolled</source>
        <translation>Afslag geld wanneer broers/susters ingeskryf is</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktief</translation>
    </message>
    <message>
        <source>Inactive templates won’t appear in invoice generation</source>
        <translation>Onaktiewe sjablone sal nie in faktuurgenerasie verskyn nie</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
    <message>
        <source>Create Template</source>
        <translation>Skep sjabloon</translation>
    </message>
    <message>
        <source>Delete Template</source>
        <translation>Skrap sjabloon</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Verwyder</translation>
    </message>
</context>
<context>
    <name>FeeTemplatesScreen</name>
    <message>
        <source>Fee Templates</source>
        <translation>Fooi-sjablone</translation>
    </message>
    <message>
        <source>Add Template</source>
        <translation>Voeg sjabloon by</translation>
    </message>
    <message>
        <source>Sibling %</source>
        <translation>Broer/sus %</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No fee templates yet</source>
        <translation>Nog geen fooi-sjablone nie</translation>
    </message>
    <message>
        <source>Create fee templates for monthly tuition, class fees, and once-off charges.</source>
        <translation>Skep fooi-sjablone vir maandelikse skoolgeld, klasfooie en eenmalige koste.</translation>
    </message>
</context>
<context>
    <name>GenerateInvoicesScreen</name>
    <message>
        <source>Generate Invoices</source>
        <translation>Genereer fakture</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Billing Period</source>
        <translation>Faktureringsperiode</translation>
    </message>
    <message>
        <source>Fee Templates</source>
        <translation>Fooi-sjablone</translation>
    </message>
    <message>
        <source>No active fee templates found. Create fee templates in Billing Settings first.</source>
        <translation>Geen aktiewe fooi-sjablone gevind nie. Skep eers fooi-sjablone in Rekening-instellings.</translation>
    </message>
    <message>
        <source>Generating…</source>
        <translation>Besig om te genereer…</translation>
    </message>
    <message>
        <source>View Invoices</source>
        <translation>Bekyk fakture</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>Genereer</translation>
    </message>
    <message>
        <source>Select billing month</source>
        <translation>Kies faktureringsmaand</translation>
    </message>
    <message>
        <source>Month/Year</source>
        <translation>Maand/Jaar</translation>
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
        <translation>Borug</translation>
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
        <translation>Boonste been</translation>
    </message>
    <message>
        <source>Knee</source>
        <translation>Knie</translation>
    </message>
    <message>
        <source>Lower Leg</source>
        <translation>Onderste been</translation>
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
        <translation>Krap of skraap. Geen mediese hulp nodig nie.</translation>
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
    <name>IncidentsListScreen</name>
    <message>
        <source>Incident Reports</source>
        <translation>Voorvalverslae</translation>
    </message>
    <message>
        <source>New Incident</source>
        <translation>Nuwe voorval</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No incidents match your filter</source>
        <translation>Geen voorvalle pas by jou filter nie</translation>
    </message>
    <message>
        <source>All clear</source>
        <translation>Alles veilig</translation>
    </message>
    <message>
        <source>Try adjusting your search or filter</source>
        <translation>Probeer om jou soektog of filter aan te pas</translation>
    </message>
    <message>
        <source>No incidents reported</source>
        <translation>Geen voorvalle aangemeld nie</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alles</translation>
    </message>
    <message>
        <source>Serious</source>
        <translation>Ernstig</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>Matig</translation>
    </message>
    <message>
        <source>Minor</source>
        <translation>Gering</translation>
    </message>
    <message>
        <source>+%1 involved</source>
        <translation>+%1 betrokke</translation>
    </message>
</context>
<context>
    <name>IncidentsRegisterDetailSheet</name>
    <message>
        <source>%1: </source>
        <translation>%1: </translation>
    </message>
    <message>
        <source>First Aid</source>
        <translation>Eerstehulp</translation>
    </message>
    <message>
        <source>Reported by</source>
        <translation>Gerapporteer deur</translation>
    </message>
    <message>
        <source>Witnessed by</source>
        <translation>Getuie</translation>
    </message>
    <message>
        <source>Body location</source>
        <translation>Liggaamsdeel</translation>
    </message>
    <message>
        <source>Involved Children</source>
        <translation>Betrokke kinders</translation>
    </message>
</context>
<context>
    <name>InviteCodesScreen</name>
    <message>
        <source>Parent Invite Codes</source>
        <translation>Ouer-uitnodigingskodes</translation>
    </message>
    <message>
        <source>Code copied!</source>
        <translation>Kode gekopieer!</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Generate Invite Code</source>
        <translation>Genereer uitnodigingskode</translation>
    </message>
    <message>
        <source>Select a child to generate a code their parent can use to link their account.</source>
        <translation>Kies &apos;n kind om &apos;n kode te genereer wat hulle ouer kan gebruik om hul rekening te koppel.</translation>
    </message>
    <message>
        <source>Tap to select a child…</source>
        <translation>Tik om &apos;n kind te kies…</translation>
    </message>
    <message>
        <source>Generate Code</source>
        <translation>Genereer kode</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieer</translation>
    </message>
    <message>
        <source>No active invite codes</source>
        <translation>Geen aktiewe uitnodigingskodes nie</translation>
    </message>
    <message>
        <source>Generate a code above to invite parents</source>
        <translation>Genereer &apos;n kode hierbo om ouers uit te nooi</translation>
    </message>
    <message>
        <source>Select Child</source>
        <translation>Kies kind</translation>
    </message>
    <message>
        <source>Search by name…</source>
        <translation>Soek op naam…</translation>
    </message>
    <message>
        <source>No children found</source>
        <translation>Geen kinders gevind nie</translation>
    </message>
    <message>
        <source>Expires today</source>
        <translation>Verval vandag</translation>
    </message>
    <message numerus="yes">
        <source>Expires in %n day(s)</source>
        <translation>
            <numerusform>Verval oor %n dag</numerusform>
            <numerusform>Verval oor %n dae</numerusform>
        </translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Onbekend</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alles</translation>
    </message>
    <message>
        <source>Active Codes (%1)</source>
        <translation>Aktiewe kodes (%1)</translation>
    </message>
    <message>
        <source>Select a child first</source>
        <translation>Kies eers &apos;n kind</translation>
    </message>
    <message>
        <source>%1 children</source>
        <translation>%1 kinders</translation>
    </message>
</context>
<context>
    <name>InviteCodesTab</name>
    <message>
        <source>Generate Staff Invite Code</source>
        <translation>Genereer personeel-uitnodigingskode</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rol</translation>
    </message>
    <message>
        <source>Assign to class (optional)</source>
        <translation>Wys aan klas toe (opsioneel)</translation>
    </message>
    <message>
        <source>Invite email (optional)</source>
        <translation>Uitnodig-e-pos (opsioneel)</translation>
    </message>
    <message>
        <source>e.g. teacher@yourschool.co.za</source>
        <translation>bv. onderwyser@jouskool.co.za</translation>
    </message>
    <message>
        <source>Generate Invite Code</source>
        <translation>Genereer uitnodigingskode</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No active invite codes</source>
        <translation>Geen aktiewe uitnodigingskodes nie</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieer</translation>
    </message>
    <message>
        <source>Copied!</source>
        <translation>Gekopieer!</translation>
    </message>
    <message>
        <source>Revoke</source>
        <translation>Herroep</translation>
    </message>
    <message>
        <source>Revoke Code?</source>
        <translation>Herroep kode?</translation>
    </message>
    <message>
        <source>This invite code will be deactivated and can no longer be used.</source>
        <translation>Hierdie uitnodigingskode sal gedeaktiveer word en kan nie meer gebruik word nie.</translation>
    </message>
    <message>
        <source>Invite Code Generated</source>
        <translation>Uitnodigingskode gegenereer</translation>
    </message>
    <message>
        <source>Share this code with the staff member:</source>
        <translation>Deel hierdie kode met die personeellid:</translation>
    </message>
    <message>
        <source>Invite email sent</source>
        <translation>Uitnodig-e-pos gestuur</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Klaar</translation>
    </message>
    <message>
        <source>Code copied to clipboard</source>
        <translation>Kode na knipbord gekopieer</translation>
    </message>
</context>
<context>
    <name>InvoiceDetailScreen</name>
    <message>
        <source>Child</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klas</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
    <message>
        <source>Fee</source>
        <translation>Fooi</translation>
    </message>
    <message>
        <source>Due date</source>
        <translation>Vervaldatum</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Periode</translation>
    </message>
    <message>
        <source>Amount Breakdown</source>
        <translation>Bedrag-uiteensetting</translation>
    </message>
    <message>
        <source>Base amount</source>
        <translation>Basisbedrag</translation>
    </message>
    <message>
        <source>Total due</source>
        <translation>Totaal verskuldig</translation>
    </message>
    <message>
        <source>Payment History</source>
        <translation>Betalingsgeskiedenis</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No payments recorded yet</source>
        <translation>Nog geen betalings aangeteken nie</translation>
    </message>
    <message>
        <source>Record Payment</source>
        <translation>Teken betaling aan</translation>
    </message>
    <message>
        <source>Cancel Invoice</source>
        <translation>Kanselleer faktuur</translation>
    </message>
    <message>
        <source>Mark this invoice as cancelled? This cannot be undone.</source>
        <translation>Merk hierdie faktuur as gekanselleer? Dit kan nie ongedaan gemaak word nie.</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Hou</translation>
    </message>
</context>
<context>
    <name>InvoicesScreen</name>
    <message>
        <source>Invoices</source>
        <translation>Fakture</translation>
    </message>
    <message>
        <source>Search by child or family…</source>
        <translation>Soek op kind of familie…</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No invoices found</source>
        <translation>Geen fakture gevind nie</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alles</translation>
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
    <name>KestrinCachedNotice</name>
    <message>
        <source>Showing cached content</source>
        <translation>Wys gekaste inhoud</translation>
    </message>
</context>
<context>
    <name>KestrinChip</name>
    <message>
        <source>Delete</source>
        <translation>Verwyder</translation>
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
    <name>KestrinNotFound</name>
    <message>
        <source>Not found</source>
        <translation>Nie gevind nie</translation>
    </message>
    <message>
        <source>What this page should show does not exist, or is no longer there.</source>
        <translation>Wat hierdie bladsy moet wys, bestaan nie, of is nie meer daar nie.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Terug</translation>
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
    <name>KestrinPhotoChooser</name>
    <message>
        <source>Choose photos</source>
        <translation>Kies foto&apos;s</translation>
    </message>
    <message>
        <source>Choose a photo</source>
        <translation>Kies &apos;n foto</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Op</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Tuis</translation>
    </message>
    <message>
        <source>No photos in this folder.</source>
        <translation>Geen foto&apos;s in hierdie vouer nie.</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Kies</translation>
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
        <translation>Vee uit</translation>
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
    <name>LinkChildSheet</name>
    <message>
        <source>Link Child to Family</source>
        <translation>Koppel kind aan familie</translation>
    </message>
    <message>
        <source>Tap a child to link them to this family</source>
        <translation>Tik &apos;n kind om hulle aan hierdie familie te koppel</translation>
    </message>
    <message>
        <source>All children are already linked to a family.</source>
        <translation>Alle kinders is reeds aan &apos;n familie gekoppel.</translation>
    </message>
    <message>
        <source>Search by name…</source>
        <translation>Soek op naam…</translation>
    </message>
</context>
<context>
    <name>LinkFamilySheet</name>
    <message>
        <source>Link to Family</source>
        <translation>Koppel aan familie</translation>
    </message>
    <message>
        <source>Error loading families: %1</source>
        <translation>Fout met laai van families: %1</translation>
    </message>
    <message>
        <source>No families exist yet. Create one first.</source>
        <translation>Daar bestaan nog geen families nie. Skep eers een.</translation>
    </message>
    <message>
        <source>Select existing family</source>
        <translation>Kies bestaande familie</translation>
    </message>
    <message>
        <source>Or create a new family</source>
        <translation>Of skep &apos;n nuwe familie</translation>
    </message>
    <message>
        <source>Family name</source>
        <translation>Familienaam</translation>
    </message>
    <message>
        <source>e.g. %1 Family</source>
        <translation>bv. %1-familie</translation>
    </message>
    <message>
        <source>Create &amp; Link</source>
        <translation>Skep &amp; koppel</translation>
    </message>
    <message>
        <source>Back to existing families</source>
        <translation>Terug na bestaande families</translation>
    </message>
    <message>
        <source>Skip for now</source>
        <translation>Slaan oor vir nou</translation>
    </message>
    <message>
        <source>Link %1 to a family for billing and contact management.</source>
        <translation>Koppel %1 aan &apos;n familie vir rekeninge en kontakbestuur.</translation>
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
    <message numerus="yes">
        <source>%n queued change(s) could not be read from the damaged local store</source>
        <translation>
            <numerusform>%n verandering in wagry kon nie uit die beskadigde plaaslike stoor gelees word nie</numerusform>
            <numerusform>%n veranderinge in wagry kon nie uit die beskadigde plaaslike stoor gelees word nie</numerusform>
        </translation>
    </message>
    <message>
        <source>Changes still queued in the damaged local store could not be read</source>
        <translation>Veranderinge wat nog in die beskadigde plaaslike stoor in wagry was, kon nie gelees word nie</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) wait for the person who made them to sign in</source>
        <translation>
            <numerusform>%n verandering wag totdat die persoon wat dit gemaak het, inteken</numerusform>
            <numerusform>%n veranderinge wag totdat die persoon wat dit gemaak het, inteken</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n queued change(s) kept from the damaged local store; others could not be read</source>
        <translation>
            <numerusform>%n verandering in wagry is uit die beskadigde plaaslike stoor behou; ander kon nie gelees word nie</numerusform>
            <numerusform>%n veranderinge in wagry is uit die beskadigde plaaslike stoor behou; ander kon nie gelees word nie</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n queued change(s) kept from the damaged local store, %1 lost</source>
        <translation>
            <numerusform>%n verandering in wagry is uit die beskadigde plaaslike stoor behou, %1 is verlore</numerusform>
            <numerusform>%n veranderinge in wagry is uit die beskadigde plaaslike stoor behou, %1 is verlore</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ManageChildren</name>
    <message>
        <source>All Classes</source>
        <translation>Alle klasse</translation>
    </message>
    <message numerus="yes">
        <source>%n child(ren)</source>
        <translation>
            <numerusform>%n kind</numerusform>
            <numerusform>%n kinders</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ManageChildrenScreen</name>
    <message>
        <source>Manage Children</source>
        <translation>Bestuur kinders</translation>
    </message>
    <message>
        <source>Add Child</source>
        <translation>Voeg kind by</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Search by name…</source>
        <translation>Soek op naam…</translation>
    </message>
    <message>
        <source>No children found</source>
        <translation>Geen kinders gevind nie</translation>
    </message>
    <message>
        <source>No children enrolled</source>
        <translation>Geen kinders ingeskryf nie</translation>
    </message>
    <message>
        <source>Try a different name or class</source>
        <translation>Probeer &apos;n ander naam of klas</translation>
    </message>
    <message>
        <source>ALLERGY</source>
        <translation>ALLERGIE</translation>
    </message>
</context>
<context>
    <name>ManageClasses</name>
    <message numerus="yes">
        <source>%n children</source>
        <translation>
            <numerusform>%n kinders</numerusform>
            <numerusform>%n kinders</numerusform>
        </translation>
    </message>
    <message>
        <source>Cap: %1</source>
        <translation>Kap: %1</translation>
    </message>
    <message>
        <source>Mood tracking</source>
        <translation>Gemoed-volging</translation>
    </message>
    <message>
        <source>Arrival mood (happy, tired, upset, unwell)</source>
        <translation>Aankoms-gemoed (gelukkig, moeg, ontsteld, siek)</translation>
    </message>
    <message>
        <source>Meals</source>
        <translation>Etes</translation>
    </message>
    <message>
        <source>Breakfast, snacks, lunch tracking</source>
        <translation>Ontbyt, versnaperings, middagete-volging</translation>
    </message>
    <message>
        <source>Sleep / nap tracking</source>
        <translation>Slaap / dut-volging</translation>
    </message>
    <message>
        <source>Multiple sleep periods with start &amp; end times</source>
        <translation>Veelvuldige slaapperiodes met begin- en eindtye</translation>
    </message>
    <message>
        <source>Nappy changes</source>
        <translation>Doek-verwisselings</translation>
    </message>
    <message>
        <source>Nappy pees &amp; poos (for babies)</source>
        <translation>Doek-piepies &amp; poefies (vir babas)</translation>
    </message>
    <message>
        <source>Milk / Bottles</source>
        <translation>Melk / Bottels</translation>
    </message>
    <message>
        <source>Track bottle feeds with amount and time</source>
        <translation>Volg bottelvoedings met hoeveelheid en tyd</translation>
    </message>
    <message>
        <source>Potty / toilet</source>
        <translation>Potjie / toilet</translation>
    </message>
    <message>
        <source>Pees, poos &amp; accidents (for toddlers)</source>
        <translation>Piepies, poefies &amp; ongelukkies (vir kleuters)</translation>
    </message>
    <message>
        <source>Sunscreen</source>
        <translation>Sonskerm</translation>
    </message>
    <message>
        <source>Track sunscreen application</source>
        <translation>Volg sonskerm-toediening</translation>
    </message>
    <message>
        <source>Delete %1?</source>
        <translation>Skrap %1?</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
    <message>
        <source>This class will be removed from the class lists. Its records are kept.</source>
        <translation>Hierdie klas sal uit die klaslyste verwyder word. Sy rekords word behou.</translation>
    </message>
    <message numerus="yes">
        <source>This class has %n child(ren) enrolled. It will be removed from the class lists; its children stay assigned to it and show no class until you move them to another class.</source>
        <translation>
            <numerusform>Hierdie klas het %n kind ingeskryf. Dit sal uit die klaslyste verwyder word; die kind bly daaraan toegewys en wys geen klas totdat jy die kind na &apos;n ander klas skuif nie.</numerusform>
            <numerusform>Hierdie klas het %n kinders ingeskryf. Dit sal uit die klaslyste verwyder word; sy kinders bly daaraan toegewys en wys geen klas totdat jy hulle na &apos;n ander klas skuif nie.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ManageClassesScreen</name>
    <message>
        <source>Manage Classes</source>
        <translation>Bestuur klasse</translation>
    </message>
    <message>
        <source>Add Class</source>
        <translation>Voeg klas by</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No classes yet</source>
        <translation>Nog geen klasse nie</translation>
    </message>
    <message>
        <source>Create your first class to get started</source>
        <translation>Skep jou eerste klas om te begin</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Wysig</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Verwyder</translation>
    </message>
</context>
<context>
    <name>MealRow</name>
    <message>
        <source>Ate well</source>
        <translation>Goed geëet</translation>
    </message>
    <message>
        <source>Ate some</source>
        <translation>Bietjie geëet</translation>
    </message>
    <message>
        <source>Ate none</source>
        <translation>Nie geëet</translation>
    </message>
</context>
<context>
    <name>MessagesContent</name>
    <message>
        <source>No messages yet</source>
        <translation>Nog geen boodskappe nie</translation>
    </message>
    <message>
        <source>Start a conversation with a parent.</source>
        <translation>Begin &apos;n gesprek met &apos;n ouer.</translation>
    </message>
</context>
<context>
    <name>MessagesScreen</name>
    <message>
        <source>Messages</source>
        <translation>Boodskappe</translation>
    </message>
    <message>
        <source>New Message</source>
        <translation>Nuwe boodskap</translation>
    </message>
    <message>
        <source>99+</source>
        <translation>99+</translation>
    </message>
</context>
<context>
    <name>MilkSessionRow</name>
    <message>
        <source>Time</source>
        <translation>Tyd</translation>
    </message>
    <message>
        <source>Amount (ml)</source>
        <translation>Hoeveelheid (ml)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Breast</source>
        <translation>Bors</translation>
    </message>
    <message>
        <source>Formula</source>
        <translation>Formule</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
</context>
<context>
    <name>NappySessionRow</name>
    <message>
        <source>Time</source>
        <translation>Tyd</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipe</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
</context>
<context>
    <name>NewThreadSheet</name>
    <message>
        <source>New Message</source>
        <translation>Nuwe boodskap</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Stuur</translation>
    </message>
    <message>
        <source>Related Child (optional)</source>
        <translation>Verbonde kind (opsioneel)</translation>
    </message>
    <message>
        <source>Tap to select a child…</source>
        <translation>Tik om &apos;n kind te kies…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vee uit</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Onderwerp</translation>
    </message>
    <message>
        <source>e.g. Weekly update, Allergy concern…</source>
        <translation>bv. Weeklikse opdatering, allergie-bekommernis…</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Boodskap</translation>
    </message>
    <message>
        <source>Write your message…</source>
        <translation>Skryf jou boodskap…</translation>
    </message>
    <message>
        <source>Subject and message are required</source>
        <translation>Onderwerp en boodskap is verpligtend</translation>
    </message>
</context>
<context>
    <name>OverdueScreen</name>
    <message>
        <source>Overdue</source>
        <translation>Agterstallig</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No overdue payments</source>
        <translation>Geen agterstallige betalings nie</translation>
    </message>
    <message>
        <source>All accounts are up to date.</source>
        <translation>Alle rekeninge is op datum.</translation>
    </message>
    <message numerus="yes">
        <source>%n overdue accounts</source>
        <translation>
            <numerusform>%n agterstallige rekening</numerusform>
            <numerusform>%n agterstallige rekeninge</numerusform>
        </translation>
    </message>
    <message>
        <source>days</source>
        <translation>dae</translation>
    </message>
</context>
<context>
    <name>ParentSheet</name>
    <message>
        <source>Edit Parent</source>
        <translation>Wysig ouer</translation>
    </message>
    <message>
        <source>Add Parent / Guardian</source>
        <translation>Voeg ouer / voog by</translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Voornaam</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>Email address</source>
        <translation>E-posadres</translation>
    </message>
    <message>
        <source>Email can’t be changed after app is linked</source>
        <translation>E-pos kan nie verander word nadat die app gekoppel is nie</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>Foonnommer</translation>
    </message>
    <message>
        <source>Emergency</source>
        <translation>Noodgeval</translation>
    </message>
    <message>
        <source>Call this person if the primary parent can’t be reached</source>
        <translation>Bel hierdie persoon as die primêre ouer nie bereik kan word nie</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
    <message>
        <source>Add Parent</source>
        <translation>Voeg ouer by</translation>
    </message>
</context>
<context>
    <name>PhotoChooser</name>
    <message>
        <source>This folder does not exist.</source>
        <translation>Hierdie vouer bestaan nie.</translation>
    </message>
    <message>
        <source>This is not a folder.</source>
        <translation>Dit is nie &apos;n vouer nie.</translation>
    </message>
    <message>
        <source>This folder cannot be opened.</source>
        <translation>Hierdie vouer kan nie oopgemaak word nie.</translation>
    </message>
    <message>
        <source>Click photos to choose them; Ctrl or Shift to choose several.</source>
        <translation>Klik op foto&apos;s om hulle te kies; Ctrl of Shift om verskeie te kies.</translation>
    </message>
    <message>
        <source>Click a photo to choose it.</source>
        <translation>Klik op &apos;n foto om dit te kies.</translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) chosen</source>
        <translation>
            <numerusform>%n foto gekies</numerusform>
            <numerusform>%n foto&apos;s gekies</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PhotoDetailView</name>
    <message>
        <source>Close</source>
        <translation>Maak toe</translation>
    </message>
</context>
<context>
    <name>PhotoGallery</name>
    <message>
        <source>Today</source>
        <translation>Vandag</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Gister</translation>
    </message>
</context>
<context>
    <name>PhotoGalleryScreen</name>
    <message>
        <source>Photos</source>
        <translation>Foto&apos;s</translation>
    </message>
    <message>
        <source>Share Photos</source>
        <translation>Deel foto&apos;s</translation>
    </message>
    <message>
        <source>Delete Photo</source>
        <translation>Skrap foto</translation>
    </message>
    <message>
        <source>Delete this photo? Parents will no longer see it.</source>
        <translation>Skrap hierdie foto? Ouers sal dit nie meer sien nie.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Kanselleer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No photos yet</source>
        <translation>Nog geen foto&apos;s nie</translation>
    </message>
    <message>
        <source>Share photos with parents by tapping the button below.</source>
        <translation>Deel foto&apos;s met ouers deur die knoppie hieronder te tik.</translation>
    </message>
</context>
<context>
    <name>PhotoUpload</name>
    <message numerus="yes">
        <source>%n photos selected</source>
        <translation>
            <numerusform>%n foto gekies</numerusform>
            <numerusform>%n foto&apos;s gekies</numerusform>
        </translation>
    </message>
    <message>
        <source>Uploading %1/%2...</source>
        <translation>Laai op %1/%2...</translation>
    </message>
    <message numerus="yes">
        <source>Upload %n Photos</source>
        <translation>
            <numerusform>Laai %n foto op</numerusform>
            <numerusform>Laai %n foto&apos;s op</numerusform>
        </translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>Oplaai het misluk</translation>
    </message>
    <message numerus="yes">
        <source>%n photos uploaded (%1 failed)</source>
        <translation>
            <numerusform>%n foto opgelaai (%1 misluk)</numerusform>
            <numerusform>%n foto&apos;s opgelaai (%1 misluk)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos uploaded</source>
        <translation>
            <numerusform>%n foto opgelaai</numerusform>
            <numerusform>%n foto&apos;s opgelaai</numerusform>
        </translation>
    </message>
    <message>
        <source>Tag Children</source>
        <translation>Merk kinders</translation>
    </message>
    <message>
        <source>Add More Children</source>
        <translation>Voeg meer kinders by</translation>
    </message>
    <message>
        <source>Done (%1 tagged)</source>
        <translation>Klaar (%1 gemerk)</translation>
    </message>
</context>
<context>
    <name>PhotoUploadScreen</name>
    <message>
        <source>Share Photos</source>
        <translation>Deel foto&apos;s</translation>
    </message>
    <message>
        <source>Tap to select photos</source>
        <translation>Tik om foto&apos;s te kies</translation>
    </message>
    <message>
        <source>tap to browse</source>
        <translation>tap to browse</translation>
    </message>
    <message>
        <source>Remove photo</source>
        <translation>Verwyder foto</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galery</translation>
    </message>
    <message>
        <source>Caption (optional)</source>
        <translation>Byskrif (opsioneel)</translation>
    </message>
    <message>
        <source>e.g. Art class today!</source>
        <translation>bv. Kunsklas vandag!</translation>
    </message>
    <message>
        <source>Class photo</source>
        <translation>Klasfoto</translation>
    </message>
    <message>
        <source>Visible to all parents in the class (tag children below to blur other kids)</source>
        <translation>Sigbaar vir alle ouers in die klas (merk kinders hieronder om ander kinders te vervaag)</translation>
    </message>
    <message>
        <source>Tagged Children</source>
        <translation>Gemerkte kinders</translation>
    </message>
    <message>
        <source>Parents of tagged children will see these photos.</source>
        <translation>Ouers van gemerkte kinders sal hierdie foto&apos;s sien.</translation>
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
    <name>RecordPaymentSheet</name>
    <message>
        <source>Record Payment</source>
        <translation>Teken betaling aan</translation>
    </message>
    <message>
        <source>Amount received</source>
        <translation>Bedrag ontvang</translation>
    </message>
    <message>
        <source>Reference (optional)</source>
        <translation>Verwysing (opsioneel)</translation>
    </message>
    <message>
        <source>e.g. EFT reference number</source>
        <translation>bv. EFT verwysingsnommer</translation>
    </message>
    <message>
        <source>Notes (optional)</source>
        <translation>Notas (opsioneel)</translation>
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
    <name>SchoolSettings</name>
    <message>
        <source>Required</source>
        <translation>Verpligtend</translation>
    </message>
</context>
<context>
    <name>SchoolSettingsScreen</name>
    <message>
        <source>School Settings</source>
        <translation>Skoolinstellings</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>School Details</source>
        <translation>Skoolbesonderhede</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Wysig</translation>
    </message>
    <message>
        <source>Operating Days</source>
        <translation>Bedryfsdae</translation>
    </message>
    <message>
        <source>Days the school is open</source>
        <translation>Dae waarop die skool oop is</translation>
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
    <name>SleepSessionRow</name>
    <message>
        <source>From</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Tot</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwyder</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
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
    <name>StaffEditSheet</name>
    <message>
        <source>Active</source>
        <translation>Aktief</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>Onaktief</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rol</translation>
    </message>
    <message>
        <source>Class Assignment</source>
        <translation>Klas-toewysing</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Stoor veranderinge</translation>
    </message>
    <message>
        <source>Remove Access</source>
        <translation>Verwyder toegang</translation>
    </message>
    <message>
        <source>Restore Access</source>
        <translation>Herstel toegang</translation>
    </message>
    <message>
        <source>You do not have permission to change this membership.</source>
        <translation>Jy het nie toestemming om hierdie lidmaatskap te verander nie.</translation>
    </message>
</context>
<context>
    <name>StaffInviteScreen</name>
    <message>
        <source>Staff Management</source>
        <translation>Personeel-bestuur</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>No school assigned</source>
        <translation>Geen skool toegewys nie</translation>
    </message>
    <message>
        <source>Invite Codes</source>
        <translation>Uitnodigingskodes</translation>
    </message>
    <message>
        <source>Current Staff</source>
        <translation>Huidige personeel</translation>
    </message>
</context>
<context>
    <name>StaffManagement</name>
    <message>
        <source>No specific class</source>
        <translation>Geen spesifieke klas nie</translation>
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
        <source>Headmaster</source>
        <translation>Skoolhoof</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>Administrateur</translation>
    </message>
    <message>
        <source>Super Admin</source>
        <translation>Super-admin</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Onbekend</translation>
    </message>
    <message>
        <source>Expires today</source>
        <translation>Verval vandag</translation>
    </message>
    <message numerus="yes">
        <source>Expires in %n day(s)</source>
        <translation>
            <numerusform>Verval oor %n dag</numerusform>
            <numerusform>Verval oor %n dae</numerusform>
        </translation>
    </message>
    <message>
        <source>Valid for 7 days · Role: %1</source>
        <translation>Geldig vir 7 dae · Rol: %1</translation>
    </message>
    <message>
        <source>The server could not be reached. Nothing was changed; try again.</source>
        <translation>Die bediener kon nie bereik word nie. Niks is verander nie; probeer weer.</translation>
    </message>
    <message>
        <source>You do not have permission to make this change.</source>
        <translation>Jy het nie toestemming om hierdie verandering te maak nie.</translation>
    </message>
    <message>
        <source>The change could not be saved. Nothing was changed.</source>
        <translation>Die verandering kon nie gestoor word nie. Niks is verander nie.</translation>
    </message>
</context>
<context>
    <name>SupplyRequestButton</name>
    <message>
        <source>Request Supplies</source>
        <translation>Versoek voorraad</translation>
    </message>
</context>
<context>
    <name>SupplyRequestSheet</name>
    <message>
        <source>Request Supplies</source>
        <translation>Versoek voorraad</translation>
    </message>
    <message>
        <source>Select items this child needs from home</source>
        <translation>Kies items wat hierdie kind van die huis af nodig het</translation>
    </message>
    <message>
        <source>Outstanding requests</source>
        <translation>Uitstaande versoeke</translation>
    </message>
    <message>
        <source>Fulfilled</source>
        <translation>Voorsien</translation>
    </message>
    <message>
        <source>Request new items</source>
        <translation>Versoek nuwe items</translation>
    </message>
    <message>
        <source>What item?</source>
        <translation>Watter item?</translation>
    </message>
    <message>
        <source>e.g. blanket, medication</source>
        <translation>bv. kombers, medikasie</translation>
    </message>
    <message>
        <source>Notes (optional)</source>
        <translation>Notas (opsioneel)</translation>
    </message>
    <message>
        <source>e.g. running very low</source>
        <translation>bv. loop baie min</translation>
    </message>
    <message>
        <source>Nappies</source>
        <translation>Doeke</translation>
    </message>
    <message>
        <source>Spare clothes</source>
        <translation>Ekstra klere</translation>
    </message>
    <message>
        <source>Sunscreen</source>
        <translation>Sonskerm</translation>
    </message>
    <message>
        <source>Wet wipes</source>
        <translation>Nat doekies</translation>
    </message>
    <message>
        <source>Bottles/sippy cup</source>
        <translation>Bottels/drinkbekers</translation>
    </message>
    <message>
        <source>Lunch/snacks</source>
        <translation>Middagete/versnaperings</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Ander</translation>
    </message>
    <message>
        <source>%1d ago</source>
        <translation>%1d gelede</translation>
    </message>
    <message>
        <source>%1h ago</source>
        <translation>%1u gelede</translation>
    </message>
    <message>
        <source>%1m ago</source>
        <translation>%1m gelede</translation>
    </message>
    <message>
        <source>Send Request</source>
        <translation>Stuur versoek</translation>
    </message>
    <message>
        <source>Send Requests</source>
        <translation>Stuur versoeke</translation>
    </message>
    <message numerus="yes">
        <source>%n supply requests sent</source>
        <translation>
            <numerusform>%n voorraadversoek gestuur</numerusform>
            <numerusform>%n voorraadversoek gestuur</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 marked fulfilled</source>
        <translation>%1 as voorsien gemerk</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
<context>
    <name>TagChildrenSheet</name>
    <message>
        <source>Tag Children</source>
        <translation>Merk kinders</translation>
    </message>
    <message>
        <source>Search by name…</source>
        <translation>Soek op naam…</translation>
    </message>
    <message>
        <source>Select all visible</source>
        <translation>Kies alle sigbares</translation>
    </message>
    <message>
        <source>Clear all</source>
        <translation>Vee alles uit</translation>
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
    <name>ThreadContent</name>
    <message>
        <source>No messages yet</source>
        <translation>Nog geen boodskappe nie</translation>
    </message>
    <message>
        <source>This conversation is closed</source>
        <translation>Hierdie gesprek is gesluit</translation>
    </message>
    <message>
        <source>Write a message…</source>
        <translation>Skryf &apos;n boodskap…</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Stuur</translation>
    </message>
</context>
<context>
    <name>ThreadScreen</name>
    <message>
        <source>Reopen conversation</source>
        <translation>Heropen gesprek</translation>
    </message>
    <message>
        <source>Close conversation</source>
        <translation>Sluit gesprek</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Vandag</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Gister</translation>
    </message>
    <message>
        <source>Parent</source>
        <translation>Ouer</translation>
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
    <name>WeeklyContentScreen</name>
    <message>
        <source>Weekly Planner</source>
        <translation>Weeklikse beplanner</translation>
    </message>
    <message>
        <source>Previous week</source>
        <translation>Vorige week</translation>
    </message>
    <message>
        <source>Next week</source>
        <translation>Volgende week</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Child of the Week</source>
        <translation>Maatjie van die Week</translation>
    </message>
    <message>
        <source>Tap to select a child…</source>
        <translation>Tik om &apos;n kind te kies…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vee uit</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>e.g. Under the Sea</source>
        <translation>bv. Onder die see</translation>
    </message>
    <message>
        <source>Brief description of the week&apos;s theme</source>
        <translation>Kort beskrywing van die week se tema</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>Liedjies</translation>
    </message>
    <message>
        <source>Add a song...</source>
        <translation>Voeg &apos;n liedjie by...</translation>
    </message>
    <message>
        <source>Books</source>
        <translation>Boeke</translation>
    </message>
    <message>
        <source>Add a book...</source>
        <translation>Voeg &apos;n boek by...</translation>
    </message>
    <message>
        <source>Activities</source>
        <translation>Aktiwiteite</translation>
    </message>
    <message>
        <source>Add an activity...</source>
        <translation>Voeg &apos;n aktiwiteit by...</translation>
    </message>
    <message>
        <source>Learning Goals</source>
        <translation>Leerdoelwitte</translation>
    </message>
    <message>
        <source>Add a learning goal...</source>
        <translation>Voeg &apos;n leerdoelwit by...</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message>
        <source>Any additional notes for this week</source>
        <translation>Enige ekstra notas vir hierdie week</translation>
    </message>
    <message>
        <source>Save Week</source>
        <translation>Stoor week</translation>
    </message>
    <message>
        <source>Search children...</source>
        <translation>Soek kinders...</translation>
    </message>
    <message>
        <source>Cannot save: no school context for current user</source>
        <translation>Kan nie stoor nie: geen skool-konteks vir huidige gebruiker</translation>
    </message>
    <message>
        <source>Saved!</source>
        <translation>Gestoor!</translation>
    </message>
</context>
<context>
    <name>kestrin::BoundingBoxEditorViewModel</name>
    <message>
        <source>Process &amp; Upload</source>
        <translation>Verwerk &amp; laai op</translation>
    </message>
    <message>
        <source>Draw boxes to continue</source>
        <translation>Trek bokse om voort te gaan</translation>
    </message>
    <message>
        <source>Process %1 / %2</source>
        <translation>Verwerk %1 / %2</translation>
    </message>
    <message>
        <source>Photo %1 of %2</source>
        <translation>Foto %1 van %2</translation>
    </message>
    <message>
        <source>All children boxed!</source>
        <translation>Alle kinders in bokse!</translation>
    </message>
    <message>
        <source>Draw a box around %1</source>
        <translation>Trek &apos;n boks om %1</translation>
    </message>
</context>
<context>
    <name>kestrin::ChildEditViewModel</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
<context>
    <name>kestrin::ChildFamilyViewModel</name>
    <message>
        <source>%1 is not linked to a family yet.</source>
        <translation>%1 is nog nie aan &apos;n familie gekoppel nie.</translation>
    </message>
    <message>
        <source>Link %1 to a Family</source>
        <translation>Koppel %1 aan &apos;n familie</translation>
    </message>
    <message>
        <source>Created &quot;%1&quot; and linked %2</source>
        <translation>&quot;%1&quot; geskep en %2 gekoppel</translation>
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
    <name>kestrin::CreateAnnouncementViewModel</name>
    <message>
        <source>Error loading classes: %1</source>
        <translation>Fout met laai van klasse: %1</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>Sign in with a school role to send announcements.</source>
        <translation>Meld aan met &apos;n skoolrol om aankondigings te stuur.</translation>
    </message>
</context>
<context>
    <name>kestrin::CreateFamilyViewModel</name>
    <message>
        <source>Enter the family surname</source>
        <translation>Voer die familie-van in</translation>
    </message>
</context>
<context>
    <name>kestrin::FamilyDetailViewModel</name>
    <message>
        <source>Debtor code copied</source>
        <translation>Debiteurkode gekopieer</translation>
    </message>
    <message>
        <source>Family code copied</source>
        <translation>Familiekode gekopieer</translation>
    </message>
    <message>
        <source>New family code generated</source>
        <translation>Nuwe familiekode gegenereer</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>You do not have permission to change this.</source>
        <translation>Jy het nie toestemming om dit te verander nie.</translation>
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
    <name>kestrin::NewThreadViewModel</name>
    <message>
        <source>Your school is not known on this device yet, so nothing was sent. Try again once the server answers.</source>
        <translation>Jou skool is nog nie op hierdie toestel bekend nie, dus is niks gestuur nie. Probeer weer sodra die bediener antwoord.</translation>
    </message>
</context>
<context>
    <name>kestrin::PhotoGalleryViewModel</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
<context>
    <name>kestrin::PhotoUploadViewModel</name>
    <message>
        <source>%1 selected</source>
        <translation>%1 gekies</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
    <message>
        <source>The tagged children could not be loaded</source>
        <translation>Die gemerkte kinders kon nie gelaai word nie</translation>
    </message>
</context>
<context>
    <name>kestrin::SignUpViewModel</name>
    <message>
        <source>The server could not be reached. Nothing was lost: press &quot;Create Account&quot; again.</source>
        <translation>Die bediener kon nie bereik word nie. Niks het verlore gegaan nie: druk weer &quot;Skep rekening&quot;.</translation>
    </message>
</context>
<context>
    <name>kestrin::ThreadViewModel</name>
    <message>
        <source>Closed</source>
        <translation>Gesluit</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktief</translation>
    </message>
    <message>
        <source>This conversation could not be found.</source>
        <translation>Hierdie gesprek kon nie gevind word nie.</translation>
    </message>
    <message>
        <source>Failed to send: %1</source>
        <translation>Kon nie stuur nie: %1</translation>
    </message>
    <message>
        <source>You are signed out. Sign in again to send this message.</source>
        <translation>Jy is afgemeld. Meld weer aan om hierdie boodskap te stuur.</translation>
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
<context>
    <name>kestrin::ViewModel</name>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
</TS>
