<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainFrame</name>
    <message>
        <source>Operate Platform</source>
        <translation>工作台</translation>
    </message>
    <message>
        <source>veskPro</source>
        <translation>veskPro</translation>
    </message>
    <message>
        <source>Tarvolin</source>
        <translation>Tarvolin</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>视频监控</translation>
    </message>
    <message>
        <source>Show Application</source>
        <translation>显示主界面</translation>
    </message>
    <message>
        <source>Hide Application</source>
        <translation>隐藏主界面</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>The disk is insufficient, you need to free space!</source>
        <translation>磁盘空间不足，请释放空间！</translation>
    </message>
</context>
<context>
    <name>TitleBarWidget</name>
    <message>
        <source>Top</source>
        <translation>置顶</translation>
    </message>
    <message>
        <source>Cancel top</source>
        <translation>取消置顶</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>用户信息</translation>
    </message>
    <message>
        <source>Password is modified, please login in again.</source>
        <translation>密码已修改，请重新登录。</translation>
    </message>
    <message>
        <source>Old password is invalid!</source>
        <translation>旧密码错误！</translation>
    </message>
    <message>
        <source>Failed to modify the password!</source>
        <translation>密码修改失败！</translation>
    </message>
    <message>
        <source>Failed to modify the usericon of user!</source>
        <translation>头像修改失败！</translation>
    </message>
    <message>
        <source>Success to modify the usericon of user!</source>
        <translation>头像修改成功！</translation>
    </message>
</context>
<context>
    <name>ExitDlg</name>
    <message>
        <source>Min to system tray</source>
        <translation>最小化到系统托盘</translation>
    </message>
    <message>
        <source>Close client</source>
        <translation>退出客户端</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>不再提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Ask to exit</source>
        <translation>退出提示</translation>
    </message>
</context>
<context>
    <name>CorpListDlg</name>
    <message>
        <source>Form</source>
        <translation>切换组织</translation>
    </message>
    <message>
        <source>Whether switch to</source>
        <translation>是否切换到</translation>
    </message>
    <message>
        <source>After switch, running app will be closed.</source>
        <translation>
切换后，正在运行的应用将被关闭。</translation>
    </message>
</context>
</TS>
