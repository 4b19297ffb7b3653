<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QPlayWndVideoNo</name>
    <message>
        <source>Buy Cloud Service(button)</source>
        <translation>Buy Cloud Service</translation>
    </message>
    <message>
        <source>Enable Alarm(button)</source>
        <translation>Enable Alarm</translation>
    </message>
</context>
</TS>
