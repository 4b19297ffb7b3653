<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>PlaceholderLoginDlg</name>
    <message>
        <source>Sign-in is not available in this build yet.</source>
        <translation>Sign-in is not available in this build yet.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>QCommon</name>
    <message>
        <source>Prompt</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>Device version is too low, suggest upgrade version or switch to compatible mode.</source>
        <translation>Device version is too low, suggest upgrade version or switch to compatible mode.</translation>
    </message>
    <message>
        <source>Compatible mode is dangerous, continue to switch.</source>
        <translation>Compatible mode is dangerous, continue to switch.</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>h </translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>min </translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>QGRTClientApp</name>
    <message>
        <source>Prompt</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>Current account is login on the other place, prepare to logout...</source>
        <translation>Current account is login on the other place, prepare to logout...</translation>
    </message>
    <message>
        <source>DefaultGroup</source>
        <translation>DefaultGroup</translation>
    </message>
    <message>
        <source>Device List</source>
        <translation>Device List</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Application had runned!</source>
        <translation>Application had runned!</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Current account is login on the other place, prepare to logout...</source>
        <translation>Current account is login on the other place, prepare to logout...</translation>
    </message>
    <message>
        <source>Password has been modified or other login exceptions, prepare to logout...</source>
        <translation>Password has been modified or other login exceptions, prepare to logout...</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>h </translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>min </translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Application had runned!</source>
        <translation>Application had runned!</translation>
    </message>
</context>
</TS>
