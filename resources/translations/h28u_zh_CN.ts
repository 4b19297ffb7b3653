<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>SystemSetting</name>
    <message>
        <source>SystemSetting</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>Tarvolin Website</source>
        <translation>官方网站</translation>
    </message>
    <message>
        <source>Service Agreement</source>
        <translation>服务协议</translation>
    </message>
    <message>
        <source>Privacy Agreement</source>
        <translation>隐私协议</translation>
    </message>
    <message>
        <source>Copyright © VeskPro developers. All rights reserved.</source>
        <translation>版权所有 © VeskPro 开发者。保留所有权利。</translation>
    </message>
    <message>
        <source>Update version</source>
        <translation>更新版本</translation>
    </message>
    <message>
        <source>Version Info</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Submit successfully, thanks for your feedback</source>
        <translation>提交成功，感谢您的反馈</translation>
    </message>
    <message>
        <source>Fail to submit, please try later</source>
        <translation>提交失败，请稍后再试</translation>
    </message>
</context>
<context>
    <name>VersionUpdateDlg</name>
    <message>
        <source>VersionUpdateDlg</source>
        <translation>版本更新</translation>
    </message>
    <message>
        <source>Find new version</source>
        <translation>发现新版本</translation>
    </message>
    <message>
        <source>Update version</source>
        <translation>更新版本</translation>
    </message>
    <message>
        <source>The update could not be installed</source>
        <translation>无法安装此更新</translation>
    </message>
    <message>
        <source>The program will restart to install the update.</source>
        <translation>程序将重新启动以安装此更新。</translation>
    </message>
    <message>
        <source>The update could not be installed: %1</source>
        <translation>无法安装此更新：%1</translation>
    </message>
</context>
</TS>
