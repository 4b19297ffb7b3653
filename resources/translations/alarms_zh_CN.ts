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
<context>
    <name>AlarmMessage</name>
    <message>
        <source>Form</source>
        <translation>告警消息</translation>
    </message>
</context>
<context>
    <name>AlarmMsgView</name>
    <message>
        <source>Form</source>
        <translation>告警消息</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Mark Read </source>
        <translation>标为已读</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>MarkRead</source>
        <translation>标为已读</translation>
    </message>
    <message>
        <source>No more Message</source>
        <translation>没有更多消息</translation>
    </message>
    <message>
        <source>Are you sure to delete message?</source>
        <translation>确定删除所选消息吗？</translation>
    </message>
    <message>
        <source>delete failure</source>
        <translation>删除失败</translation>
    </message>
    <message>
        <source>delete success</source>
        <translation>删除成功</translation>
    </message>
    <message>
        <source>There are no unread messages in the selected message.</source>
        <translation>所选消息中没有未读消息。</translation>
    </message>
    <message>
        <source>Are you sure to mark message?</source>
        <translation>确定将所选消息标为已读吗？</translation>
    </message>
    <message>
        <source>No alarm record, jump to live preview?</source>
        <translation>没有告警录像，是否转到实时预览？</translation>
    </message>
    <message>
        <source>No real and record right</source>
        <translation>没有实时预览和录像回放权限</translation>
    </message>
    <message>
        <source>No record right, jump to live preview?</source>
        <translation>没有录像回放权限，是否转到实时预览？</translation>
    </message>
    <message>
        <source>No Device</source>
        <translation>设备不存在</translation>
    </message>
</context>
<context>
    <name>AlarmRecordPlayer</name>
    <message>
        <source>No cloud record and local record</source>
        <translation>没有云录像和本地录像</translation>
    </message>
    <message>
        <source>Service unavailable</source>
        <translation>服务不可用</translation>
    </message>
    <message>
        <source>Play finished, clicked to replay</source>
        <translation>播放结束，点击重新播放</translation>
    </message>
</context>
</TS>
