<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PlaceholderLoginDlg</name>
    <message>
        <source>Sign-in is not available in this build yet.</source>
        <translation>此版本尚不支持登录。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QCommon</name>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Device version is too low, suggest upgrade version or switch to compatible mode.</source>
        <translation>设备版本过低，建议升级版本或切换到兼容模式。</translation>
    </message>
    <message>
        <source>Compatible mode is dangerous, continue to switch.</source>
        <translation>兼容模式存在安全风险，是否继续切换。</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>时</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>分</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>QGRTClientApp</name>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Current account is login on the other place, prepare to logout...</source>
        <translation>当前账号已在其他地方登录，即将退出登录...</translation>
    </message>
    <message>
        <source>DefaultGroup</source>
        <translation>默认分组</translation>
    </message>
    <message>
        <source>Device List</source>
        <translation>设备列表</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Application had runned!</source>
        <translation>程序已在运行！</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Current account is login on the other place, prepare to logout...</source>
        <translation>当前账号已在其他地方登录，即将退出登录...</translation>
    </message>
    <message>
        <source>Password has been modified or other login exceptions, prepare to logout...</source>
        <translation>密码已修改或出现其他登录异常，即将退出登录...</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>时</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>分</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Application had runned!</source>
        <translation>程序已在运行！</translation>
    </message>
    <message>
        <source>The program's data folder is not yours alone, so the program does not start: %1.</source>
        <translation>程序的数据文件夹不只属于您，因此程序无法启动：%1。</translation>
    </message>
</context>
<context>
    <name>QWebBrowser</name>
    <message>
        <source>This page stored more than %1 MiB on this computer and was stopped. What it stored has been removed.</source>
        <translation>此页面在本机存储的数据超过 %1 MiB，已被停止，其存储的数据已删除。</translation>
    </message>
    <message>
        <source>This page stored more than %1 files and folders on this computer and was stopped. What it stored has been removed.</source>
        <translation>此页面在本机存储的文件和文件夹超过 %1 个，已被停止，其存储的数据已删除。</translation>
    </message>
</context>
</TS>
