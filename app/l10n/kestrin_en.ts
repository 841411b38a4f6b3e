<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
</context>
</TS>
