<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>switch to HD stream</source>
        <translation>切换到高清</translation>
    </message>
    <message>
        <source>switch to SD stream</source>
        <translation>切换到标清</translation>
    </message>
    <message>
        <source>Start Talk</source>
        <translation>开始对讲</translation>
    </message>
    <message>
        <source>Stop Talk</source>
        <translation>停止对讲</translation>
    </message>
    <message>
        <source>Open PTZ</source>
        <translation>打开云台</translation>
    </message>
    <message>
        <source>Close PTZ</source>
        <translation>关闭云台</translation>
    </message>
</context>
<context>
    <name>RealBottomBar</name>
    <message>
        <source>Storage path is not existed</source>
        <translation>存储路径不存在</translation>
    </message>
    <message>
        <source>The disk is insufficient, you need to free space!</source>
        <translation>磁盘空间不足，请释放空间！</translation>
    </message>
</context>
<context>
    <name>RealLeftBar</name>
    <message>
        <source>Tour</source>
        <translation>轮巡</translation>
    </message>
</context>
<context>
    <name>UnlockVideoDlg</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Show Password</source>
        <translation>显示密码</translation>
    </message>
</context>
<context>
    <name>RtspPasswordVerifyDlg</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Please input a password combined with 8-32 letters, numbers or symbols!</source>
        <translation>请输入8-32位字母、数字或符号组成的密码！</translation>
    </message>
    <message>
        <source>Verifying device password...</source>
        <translation>正在验证设备密码...</translation>
    </message>
    <message>
        <source>Please input right device password!</source>
        <translation>请输入正确的设备密码！</translation>
    </message>
    <message>
        <source>Failed to verify the device password, please try again!</source>
        <translation>设备密码验证失败，请重试！</translation>
    </message>
</context>
<context>
    <name>OpenVideoTipDlg</name>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Click play button, will switch to video mode and play real video.</source>
        <translation>点击播放按钮，将切换到视频模式并播放实时视频。</translation>
    </message>
    <message>
        <source>I know</source>
        <translation>我知道了</translation>
    </message>
</context>
<context>
    <name>TourSetting</name>
    <message>
        <source>Tour Setting</source>
        <translation>轮巡设置</translation>
    </message>
    <message>
        <source>Time Range</source>
        <translation>轮巡间隔</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Split Type</source>
        <translation>分屏类型</translation>
    </message>
    <message>
        <source>Begin Tour</source>
        <translation>开始轮巡</translation>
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
        <source>Split 1</source>
        <translation>1分屏</translation>
    </message>
    <message>
        <source>Split 4</source>
        <translation>4分屏</translation>
    </message>
    <message>
        <source>Split 6</source>
        <translation>6分屏</translation>
    </message>
    <message>
        <source>Split 7</source>
        <translation>7分屏</translation>
    </message>
    <message>
        <source>Split 9</source>
        <translation>9分屏</translation>
    </message>
    <message>
        <source>Split 10</source>
        <translation>10分屏</translation>
    </message>
    <message>
        <source>Split 13</source>
        <translation>13分屏</translation>
    </message>
    <message>
        <source>Split 16</source>
        <translation>16分屏</translation>
    </message>
    <message>
        <source>Value between 20 to 1500</source>
        <translation>请输入20到1500之间的数值</translation>
    </message>
    <message>
        <source>Setting value is wrong! The value must between 20 and 1500.</source>
        <translation>设置的值有误！取值须在20到1500之间。</translation>
    </message>
</context>
</TS>
