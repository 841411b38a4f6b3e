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
    <name>SplashPlaceholder</name>
    <message>
        <source>Getting your school day ready…</source>
        <translation>Jou skooldag word voorberei…</translation>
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
