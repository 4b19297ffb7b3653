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
<context>
    <name>PlaybackButtonDay</name>
    <message>
        <source>MON</source>
        <translation>一</translation>
    </message>
    <message>
        <source>TUE</source>
        <translation>二</translation>
    </message>
    <message>
        <source>WED</source>
        <translation>三</translation>
    </message>
    <message>
        <source>THU</source>
        <translation>四</translation>
    </message>
    <message>
        <source>FRI</source>
        <translation>五</translation>
    </message>
    <message>
        <source>SAT</source>
        <translation>六</translation>
    </message>
    <message>
        <source>SUN</source>
        <translation>日</translation>
    </message>
</context>
<context>
    <name>PlaybackDateEditWidget</name>
    <message>
        <source>Year</source>
        <translation>年</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>月</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>日</translation>
    </message>
</context>
<context>
    <name>PlaybackBottomBar</name>
    <message>
        <source>Split 1</source>
        <translation>1分屏</translation>
    </message>
    <message>
        <source>Split 4</source>
        <translation>4分屏</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Exit Full Screen</source>
        <translation>退出全屏</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Open Audio</source>
        <translation>打开声音</translation>
    </message>
    <message>
        <source>Close Audio</source>
        <translation>关闭声音</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>抓图</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Stop Record</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Storage path does not exist!</source>
        <translation>存储路径不存在！</translation>
    </message>
</context>
<context>
    <name>VideoItem</name>
    <message>
        <source>Waiting to download......</source>
        <translation>等待下载......</translation>
    </message>
    <message>
        <source>Failed to download cloud record</source>
        <translation>云录像下载失败</translation>
    </message>
    <message>
        <source>Failed to download,please first click to unlock</source>
        <translation>下载失败，请先点击解锁</translation>
    </message>
</context>
</TS>
