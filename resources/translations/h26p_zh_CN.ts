<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Playback</name>
    <message>
        <source>Cloud Record</source>
        <translation>云录像</translation>
    </message>
    <message>
        <source>Device Record</source>
        <translation>设备录像</translation>
    </message>
    <message>
        <source>File Mode</source>
        <translation>文件模式</translation>
    </message>
    <message>
        <source>Time Mode</source>
        <translation>时间模式</translation>
    </message>
</context>
<context>
    <name>PlaybackTimeAxis</name>
    <message>
        <source>Press ESC or exit full screen button to escape full screen mode.</source>
        <translation>按ESC键或点击退出全屏按钮退出全屏模式。</translation>
    </message>
</context>
</TS>
