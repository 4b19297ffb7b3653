<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>OperatePlatform</name>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
</context>
<context>
    <name>ModuleItem</name>
    <message>
        <source>Working</source>
        <translation>工作中</translation>
    </message>
</context>
</TS>
