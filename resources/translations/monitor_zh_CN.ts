<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Monitor</name>
    <message>
        <source>Refresh device will pause the video, continue?</source>
        <translation>刷新设备将暂停视频，是否继续？</translation>
    </message>
    <message>
        <source>Live View</source>
        <translation>实时预览</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>录像回放</translation>
    </message>
    <message>
        <source>Alarm Message</source>
        <translation>告警消息</translation>
    </message>
    <message>
        <source>Device Config</source>
        <translation>设备配置</translation>
    </message>
    <message>
        <source>Monitor Settings</source>
        <translation>监控设置</translation>
    </message>
</context>
<context>
    <name>MonitorConfig</name>
    <message>
        <source>Video Surveillance</source>
        <translation>视频监控</translation>
    </message>
    <message>
        <source>realplay,playback,alarm,devicecfg, monitorcfg</source>
        <translation>实时预览、录像回放、告警消息、设备配置、监控设置</translation>
    </message>
    <message>
        <source>Storage Path</source>
        <translation>存储路径</translation>
    </message>
    <message>
        <source>My File(Capture)</source>
        <translation>我的文件（抓图）</translation>
    </message>
    <message>
        <source>My File(Record)</source>
        <translation>我的文件（录像）</translation>
    </message>
    <message>
        <source>Open File Path</source>
        <translation>打开文件位置</translation>
    </message>
    <message>
        <source>Message Prompt</source>
        <translation>消息提示</translation>
    </message>
    <message>
        <source>Alarm Message Prompt</source>
        <translation>告警消息提示</translation>
    </message>
    <message>
        <source>Tone1</source>
        <translation>提示音1</translation>
    </message>
    <message>
        <source>Tone2</source>
        <translation>提示音2</translation>
    </message>
    <message>
        <source>Tone3</source>
        <translation>提示音3</translation>
    </message>
    <message>
        <source>Tone4</source>
        <translation>提示音4</translation>
    </message>
    <message>
        <source>Quick App</source>
        <translation>快捷应用</translation>
    </message>
    <message>
        <source>User Agreement</source>
        <translation>用户协议</translation>
    </message>
    <message>
        <source>Tarvolin User Privacy Agreement</source>
        <translation>Tarvolin 用户隐私协议</translation>
    </message>
    <message>
        <source>Current Version:</source>
        <translation>当前版本：</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Setting is updated</source>
        <translation>设置已更新</translation>
    </message>
    <message>
        <source>Path is not exist.</source>
        <translation>路径不存在。</translation>
    </message>
    <message>
        <source>The folder could not be created.</source>
        <translation>无法创建文件夹。</translation>
    </message>
    <message>
        <source>This folder is not used: %1. The old folder is kept.</source>
        <translation>未使用此文件夹：%1。仍使用原来的文件夹。</translation>
    </message>
</context>
</TS>
