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
<context>
    <name>UpdateReportNotice</name>
    <message>
        <source>the program did not close in time; nothing was changed</source>
        <translation>程序未能及时关闭，未做任何更改</translation>
    </message>
    <message>
        <source>the update package could not be read</source>
        <translation>无法读取更新包</translation>
    </message>
    <message>
        <source>the program's update signing key is missing or damaged</source>
        <translation>程序的更新签名密钥缺失或已损坏</translation>
    </message>
    <message>
        <source>the update package's checksum or signature is not valid</source>
        <translation>更新包的校验值或签名无效</translation>
    </message>
    <message>
        <source>the update package could not be unpacked</source>
        <translation>无法解压更新包</translation>
    </message>
    <message>
        <source>the update package does not hold a complete program</source>
        <translation>更新包中的程序不完整</translation>
    </message>
    <message>
        <source>the program folder could not be replaced</source>
        <translation>无法替换程序文件夹</translation>
    </message>
    <message>
        <source>the new version did not start properly; the previous version was put back</source>
        <translation>新版本未能正常启动，已恢复原版本</translation>
    </message>
    <message>
        <source>the new version closed as soon as it started; the previous version was put back</source>
        <translation>新版本启动后立即退出，已恢复原版本</translation>
    </message>
    <message>
        <source>the new version stopped while it was starting; the previous version was put back</source>
        <translation>新版本在启动过程中停止运行，已恢复原版本</translation>
    </message>
    <message>
        <source>the new version did not finish starting in time; the previous version was put back</source>
        <translation>新版本未能及时完成启动，已恢复原版本</translation>
    </message>
    <message>
        <source>the new version did not start properly, and the previous version could not be put back</source>
        <translation>新版本未能正常启动，且无法恢复原版本</translation>
    </message>
</context>
<context>
    <name>FeedbackDlg</name>
    <message>
        <source>Feedback</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Our progress is inseparable from your help!</source>
        <translation>我们的进步离不开您的帮助！</translation>
    </message>
    <message>
        <source>Email Address(Optional)</source>
        <translation>邮箱地址（选填）</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>提交</translation>
    </message>
    <message>
        <source>You can input %1 characters</source>
        <translation>还可以输入%1个字符</translation>
    </message>
    <message>
        <source>Please input feedback!</source>
        <translation>请输入反馈内容！</translation>
    </message>
    <message>
        <source>Please input right email!</source>
        <translation>请输入正确的邮箱！</translation>
    </message>
    <message>
        <source>FeedbackDlg</source>
        <translation>意见反馈</translation>
    </message>
</context>
<context>
    <name>CloudDecodeConfirmDlg</name>
    <message>
        <source>Are you sure to close cloud decode?</source>
        <translation>确定关闭云端解码吗？</translation>
    </message>
    <message>
        <source>If you close it,some pictures will be effected</source>
        <translation>关闭后，部分图片将受影响</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CloudDecodeConfirmDlg</source>
        <translation>关闭云端解码</translation>
    </message>
</context>
<context>
    <name>TestVersionConfigs</name>
    <message>
        <source>如https://</source>
        <translation>如https://</translation>
    </message>
    <message>
        <source>域名，如web.veskpro.invalid</source>
        <translation>域名，如web.veskpro.invalid</translation>
    </message>
    <message>
        <source>如1.0.0</source>
        <translation>如1.0.0</translation>
    </message>
</context>
</TS>
