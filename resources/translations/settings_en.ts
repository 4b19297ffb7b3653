<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TestVersionConfigs</name>
    <message>
        <source>如https://</source>
        <translation>e.g. https://</translation>
    </message>
    <message>
        <source>域名，如web.veskpro.invalid</source>
        <translation>Domain, e.g. web.veskpro.invalid</translation>
    </message>
    <message>
        <source>如1.0.0</source>
        <translation>e.g. 1.0.0</translation>
    </message>
</context>
</TS>
