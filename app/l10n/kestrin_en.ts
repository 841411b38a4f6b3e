<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>DailyLogScreen</name>
    <message numerus="yes">
        <source>%n children marked present</source>
        <translation>
            <numerusform>%n child marked present</numerusform>
            <numerusform>%n children marked present</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DailyLogViewOnlySheet</name>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n entry</numerusform>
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
