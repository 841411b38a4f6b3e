<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Billing</name>
    <message numerus="yes">
        <source>%n accounts</source>
        <translation>
            <numerusform>%n account</numerusform>
            <numerusform>%n accounts</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n overdue accounts</source>
        <translation>
            <numerusform>%n overdue account</numerusform>
            <numerusform>%n overdue accounts</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Will generate invoices for %n fee types for all active children in %1.</source>
        <translation>
            <numerusform>Will generate invoices for %n fee type for all active children in %1.</numerusform>
            <numerusform>Will generate invoices for %n fee types for all active children in %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Generate %n fee types for %1?

An invoice will be created for every active enrolled child.</source>
        <translation>
            <numerusform>Generate %n fee type for %1?

An invoice will be created for every active enrolled child.</numerusform>
            <numerusform>Generate %n fee types for %1?

An invoice will be created for every active enrolled child.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done! %n invoices generated successfully.</source>
        <translation>
            <numerusform>Done! %n invoice generated successfully.</numerusform>
            <numerusform>Done! %n invoices generated successfully.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation>
            <numerusform>%n days</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BillingHubScreen</name>
    <message numerus="yes">
        <source>%n accounts</source>
        <translation>
            <numerusform>%n account</numerusform>
            <numerusform>%n accounts</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CalendarEventForm</name>
    <message numerus="yes">
        <source>%n days</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChildLogEditor</name>
    <message numerus="yes">
        <source>%n allergies</source>
        <translation>
            <numerusform>%n allergy</numerusform>
            <numerusform>%n allergies</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n conditions</source>
        <translation>
            <numerusform>%n condition</numerusform>
            <numerusform>%n conditions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ClassListScreen</name>
    <message numerus="yes">
        <source>%n classes</source>
        <translation>
            <numerusform>%n class</numerusform>
            <numerusform>%n classes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DailyLogScreen</name>
    <message numerus="yes">
        <source>%n children marked present</source>
        <translation>
            <numerusform>%n children marked present</numerusform>
            <numerusform>%n children marked present</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DailyLogViewOnlySheet</name>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n entries</numerusform>
            <numerusform>%n entries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sessions</source>
        <translation>
            <numerusform>%n session</numerusform>
            <numerusform>%n sessions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DashboardScreen</name>
    <message numerus="yes">
        <source>%n accounts need attention</source>
        <translation>
            <numerusform>%n account need attention</numerusform>
            <numerusform>%n accounts need attention</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n children</source>
        <translation>
            <numerusform>%n children</numerusform>
            <numerusform>%n children</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FamilyViews</name>
    <message numerus="yes">
        <source>%n children</source>
        <translation>
            <numerusform>%n child</numerusform>
            <numerusform>%n children</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n parents</source>
        <translation>
            <numerusform>%n parent</numerusform>
            <numerusform>%n parents</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n paid invoices</source>
        <translation>
            <numerusform>%n paid invoice</numerusform>
            <numerusform>%n paid invoices</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IncidentChildPickerSheet</name>
    <message numerus="yes">
        <source>%n child(ren)</source>
        <translation>
            <numerusform>%n child</numerusform>
            <numerusform>%n children</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>InviteCodesScreen</name>
    <message numerus="yes">
        <source>Expires in %n day(s)</source>
        <translation>
            <numerusform>Expires in %n day</numerusform>
            <numerusform>Expires in %n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainShell</name>
    <message numerus="yes">
        <source>%n change(s) pending sync</source>
        <translation>
            <numerusform>%n change pending sync</numerusform>
            <numerusform>%n changes pending sync</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You&apos;re offline — %n change(s) queued</source>
        <translation>
            <numerusform>You&apos;re offline — %n change queued</numerusform>
            <numerusform>You&apos;re offline — %n changes queued</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) could not be saved</source>
        <translation>
            <numerusform>%n change could not be saved</numerusform>
            <numerusform>%n changes could not be saved</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) could not be saved: %1</source>
        <translation>
            <numerusform>%n change could not be saved: %1</numerusform>
            <numerusform>%n changes could not be saved: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n queued change(s) could not be read from the damaged local store</source>
        <translation>
            <numerusform>%n queued change could not be read from the damaged local store</numerusform>
            <numerusform>%n queued changes could not be read from the damaged local store</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) wait for the person who made them to sign in</source>
        <translation>
            <numerusform>%n change waits for the person who made it to sign in</numerusform>
            <numerusform>%n changes wait for the person who made them to sign in</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n queued change(s) kept from the damaged local store, %1 lost</source>
        <translation>
            <numerusform>%n queued change kept from the damaged local store, %1 lost</numerusform>
            <numerusform>%n queued changes kept from the damaged local store, %1 lost</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n queued change(s) kept from the damaged local store; others could not be read</source>
        <translation>
            <numerusform>%n queued change kept from the damaged local store; others could not be read</numerusform>
            <numerusform>%n queued changes kept from the damaged local store; others could not be read</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ManageChildren</name>
    <message numerus="yes">
        <source>%n child(ren)</source>
        <translation>
            <numerusform>%n child</numerusform>
            <numerusform>%n children</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ManageClasses</name>
    <message numerus="yes">
        <source>%n children</source>
        <translation>
            <numerusform>%n children</numerusform>
            <numerusform>%n children</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This class has %n child(ren) enrolled. It will be removed from the class lists; its children stay assigned to it and show no class until you move them to another class.</source>
        <translation>
            <numerusform>This class has %n child enrolled. It will be removed from the class lists; the child stays assigned to it and shows no class until you move the child to another class.</numerusform>
            <numerusform>This class has %n children enrolled. It will be removed from the class lists; its children stay assigned to it and show no class until you move them to another class.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OverdueScreen</name>
    <message numerus="yes">
        <source>%n overdue accounts</source>
        <translation>
            <numerusform>%n overdue account</numerusform>
            <numerusform>%n overdue accounts</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PhotoChooser</name>
    <message numerus="yes">
        <source>%n photo(s) chosen</source>
        <translation>
            <numerusform>%n photo chosen</numerusform>
            <numerusform>%n photos chosen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PhotoUpload</name>
    <message numerus="yes">
        <source>%n photos selected</source>
        <translation>
            <numerusform>%n photo selected</numerusform>
            <numerusform>%n photos selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload %n Photos</source>
        <translation>
            <numerusform>Upload %n Photo</numerusform>
            <numerusform>Upload %n Photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos uploaded (%1 failed)</source>
        <translation>
            <numerusform>%n photo uploaded (%1 failed)</numerusform>
            <numerusform>%n photos uploaded (%1 failed)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos uploaded</source>
        <translation>
            <numerusform>%n photo uploaded</numerusform>
            <numerusform>%n photos uploaded</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StaffManagement</name>
    <message numerus="yes">
        <source>Expires in %n day(s)</source>
        <translation>
            <numerusform>Expires in %n day</numerusform>
            <numerusform>Expires in %n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SupplyRequestSheet</name>
    <message numerus="yes">
        <source>%n supply requests sent</source>
        <translation>
            <numerusform>%n supply request sent</numerusform>
            <numerusform>%n supply requests sent</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kestrin::ImagePickerController</name>
    <message numerus="yes">
        <source>%n file(s) could not be opened as a picture.</source>
        <translation>
            <numerusform>%n file could not be opened as a picture.</numerusform>
            <numerusform>%n files could not be opened as pictures.</numerusform>
        </translation>
    </message>
</context>
</TS>
