<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>NoneDeviceDlg</name>
    <message>
        <source>Loading departments...</source>
        <translation>正在加载部门...</translation>
    </message>
    <message>
        <source>You have not joined any department, please contact the administrator to assign a role.</source>
        <translation>您尚未加入任何部门，请联系管理员分配角色。</translation>
    </message>
    <message>
        <source>You have not joined any department, 
please contact the administrator to assign a role.</source>
        <translation>您尚未加入任何部门，
请联系管理员分配角色。</translation>
    </message>
    <message>
        <source>Failed to obtain department, please try again.</source>
        <translation>获取部门失败，请重试。</translation>
    </message>
</context>
<context>
    <name>GroupTreeView</name>
    <message>
        <source>No More Content</source>
        <translation>没有更多内容</translation>
    </message>
    <message>
        <source>Move to</source>
        <translation>移动到</translation>
    </message>
</context>
</TS>
