<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MessageNotification</name>
    <message>
        <source>Open Location</source>
        <translation>打开所在位置</translation>
    </message>
    <message>
        <source>Not prompt</source>
        <translation>不再提示</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>Look New Version</source>
        <translation>查看新版本</translation>
    </message>
    <message>
        <source>Open Real Video</source>
        <translation>打开实时视频</translation>
    </message>
    <message>
        <source>Open Alarm Record</source>
        <translation>打开告警录像</translation>
    </message>
    <message>
        <source>Open Video Talk</source>
        <translation>打开视频对讲</translation>
    </message>
    <message>
        <source>Look Detail</source>
        <translation>查看详情</translation>
    </message>
    <message>
        <source>NEW</source>
        <translation>新消息</translation>
    </message>
    <message>
        <source>NEW (%1/%2)</source>
        <translation>新消息 (%1/%2)</translation>
    </message>
</context>
</TS>
