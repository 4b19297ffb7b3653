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
<context>
    <name>RealMonitor</name>
    <message>
        <source>RealMonitor</source>
        <translation>实时预览</translation>
    </message>
    <message>
        <source>Original Scale</source>
        <translation>原始比例</translation>
    </message>
    <message>
        <source>Full Screen Scale</source>
        <translation>铺满窗口</translation>
    </message>
    <message>
        <source>Stop Tour</source>
        <translation>停止轮巡</translation>
    </message>
    <message>
        <source>Exit Full Screen</source>
        <translation>退出全屏</translation>
    </message>
    <message>
        <source>Exit On Top</source>
        <translation>取消置顶</translation>
    </message>
    <message>
        <source>Split Type</source>
        <translation>分屏类型</translation>
    </message>
    <message>
        <source>1 Split</source>
        <translation>1分屏</translation>
    </message>
    <message>
        <source>4 Split</source>
        <translation>4分屏</translation>
    </message>
    <message>
        <source>9 Split</source>
        <translation>9分屏</translation>
    </message>
    <message>
        <source>16 Split</source>
        <translation>16分屏</translation>
    </message>
    <message>
        <source>Stay On Top</source>
        <translation>窗口置顶</translation>
    </message>
    <message>
        <source>Close Video</source>
        <translation>关闭视频</translation>
    </message>
    <message>
        <source>Close All Video</source>
        <translation>关闭全部视频</translation>
    </message>
    <message>
        <source>Alarm Record</source>
        <translation>告警录像</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>抓图</translation>
    </message>
    <message>
        <source>Stop Record</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Stop Talk</source>
        <translation>停止对讲</translation>
    </message>
    <message>
        <source>Start Talk</source>
        <translation>开始对讲</translation>
    </message>
    <message>
        <source>Stream Type</source>
        <translation>码流类型</translation>
    </message>
    <message>
        <source>SD Stream</source>
        <translation>标清</translation>
    </message>
    <message>
        <source>HD Stream</source>
        <translation>高清</translation>
    </message>
    <message>
        <source>Close PTZ</source>
        <translation>关闭云台</translation>
    </message>
    <message>
        <source>Open PTZ</source>
        <translation>打开云台</translation>
    </message>
    <message>
        <source>Close Zoom Focus</source>
        <translation>关闭变倍聚焦</translation>
    </message>
    <message>
        <source>Open Zoom Focus</source>
        <translation>打开变倍聚焦</translation>
    </message>
    <message>
        <source>Close Audio</source>
        <translation>关闭声音</translation>
    </message>
    <message>
        <source>Open Audio</source>
        <translation>打开声音</translation>
    </message>
    <message>
        <source>Buy Unlimit Video Service</source>
        <translation>购买无限播放服务</translation>
    </message>
    <message>
        <source>Tour Timeout</source>
        <translation>轮巡超时</translation>
    </message>
    <message>
        <source>Tour time is too long, do you want to continue tour?</source>
        <translation>轮巡时间过长，是否继续轮巡？</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you sure to exit tour?</source>
        <translation>确定退出轮巡吗？</translation>
    </message>
    <message>
        <source>Press ESC to stop tour.</source>
        <translation>按ESC键停止轮巡。</translation>
    </message>
    <message>
        <source>Press ESC or exit full screen button to escape full screen mode.</source>
        <translation>按ESC键或点击退出全屏按钮退出全屏模式。</translation>
    </message>
    <message>
        <source>Press ESC to escape top mode.</source>
        <translation>按ESC键退出置顶模式。</translation>
    </message>
    <message>
        <source>No available tour device</source>
        <translation>没有可轮巡的设备</translation>
    </message>
</context>
<context>
    <name>RealPlayFunction</name>
    <message>
        <source>Capture success.</source>
        <translation>抓图成功。</translation>
    </message>
    <message>
        <source>Record Finished</source>
        <translation>录像完成</translation>
    </message>
    <message>
        <source>Prepare to start talk...</source>
        <translation>正在准备对讲...</translation>
    </message>
    <message>
        <source>Failed to start talk!</source>
        <translation>开启对讲失败！</translation>
    </message>
    <message>
        <source>Stop talk success.</source>
        <translation>已停止对讲。</translation>
    </message>
    <message>
        <source>Failed to stop talk!</source>
        <translation>停止对讲失败！</translation>
    </message>
    <message>
        <source>Success to open talk</source>
        <translation>对讲已开启</translation>
    </message>
    <message>
        <source>Failed to open talk</source>
        <translation>对讲开启失败</translation>
    </message>
    <message>
        <source>Finish talk</source>
        <translation>对讲已结束</translation>
    </message>
    <message>
        <source>Capture failed: the picture could not be saved in the capture folder.</source>
        <translation>抓图失败：图片无法保存到抓图文件夹。</translation>
    </message>
    <message>
        <source>Record failed: the video could not be saved in the record folder.</source>
        <translation>录像失败：视频无法保存到录像文件夹。</translation>
    </message>
    <message>
        <source>The disk is insufficient, you need to free space!</source>
        <translation>磁盘空间不足，请释放空间！</translation>
    </message>
    <message>
        <source>The snapshot was NOT saved: its folder is not yours alone or cannot be made (%1). Choose another capture folder in the settings.</source>
        <translation>截图未保存：其文件夹不只属于您或无法创建（%1）。请在设置中选择其他抓图文件夹。</translation>
    </message>
    <message>
        <source>The recording was NOT started: its folder is not yours alone or cannot be made (%1). Choose another record folder in the settings.</source>
        <translation>录像未开始：其文件夹不只属于您或无法创建（%1）。请在设置中选择其他录像文件夹。</translation>
    </message>
</context>
</TS>
