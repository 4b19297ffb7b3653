<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CorpListDlg</name>
    <message>
        <source>Whether switch to</source>
        <translation>Whether switch to </translation>
    </message>
    <message>
        <source>After switch, running app will be closed.</source>
        <translation>
After switch, running app will be closed.</translation>
    </message>
</context>
</TS>
