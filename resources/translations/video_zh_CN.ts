<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QPlayWndVideoNo</name>
    <message>
        <source>Device Offline</source>
        <translation>设备离线</translation>
    </message>
    <message>
        <source>Device has been delete.</source>
        <translation>设备已被删除。</translation>
    </message>
    <message>
        <source>No right</source>
        <translation>无权限</translation>
    </message>
    <message>
        <source>Network is abnormal,please check network!</source>
        <translation>网络异常，请检查网络！</translation>
    </message>
    <message>
        <source>No local record</source>
        <translation>无本地录像</translation>
    </message>
    <message>
        <source>No record</source>
        <translation>无录像</translation>
    </message>
    <message>
        <source>No sd card</source>
        <translation>无SD卡</translation>
    </message>
    <message>
        <source>Disconnected, click refresh</source>
        <translation>连接已断开，点击刷新</translation>
    </message>
    <message>
        <source>Please input right user-defined password</source>
        <translation>请输入正确的自定义密码</translation>
    </message>
    <message>
        <source>Please input right device password</source>
        <translation>请输入正确的设备密码</translation>
    </message>
    <message>
        <source>Playback finished</source>
        <translation>回放结束</translation>
    </message>
    <message>
        <source>Please open camera to play video</source>
        <translation>请打开摄像头后播放视频</translation>
    </message>
    <message>
        <source>Video has been played in long time, are you sure to continue?</source>
        <translation>视频已播放较长时间，确定继续播放吗？</translation>
    </message>
    <message>
        <source>No cloud record</source>
        <translation>无云录像</translation>
    </message>
    <message>
        <source>Replay</source>
        <translation>重新播放</translation>
    </message>
    <message>
        <source>Cancel Mask</source>
        <translation>取消遮挡</translation>
    </message>
    <message>
        <source>Continue play</source>
        <translation>继续播放</translation>
    </message>
    <message>
        <source>Buy unlimited play service</source>
        <translation>购买无限播放服务</translation>
    </message>
    <message>
        <source>Buy Cloud Service(button)</source>
        <translation>购买云存储</translation>
    </message>
    <message>
        <source>Enable Alarm(button)</source>
        <translation>开启报警</translation>
    </message>
</context>
<context>
    <name>VideoBar</name>
    <message>
        <source>Record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>码率</translation>
    </message>
</context>
<context>
    <name>VideoStatusLabel</name>
    <message>
        <source>Talking</source>
        <translation>对讲中</translation>
    </message>
</context>
<context>
    <name>VideoLimitedLabel</name>
    <message>
        <source>Time up at: %1</source>
        <translation>到期时间：%1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Capture</source>
        <translation>抓图</translation>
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
        <translation>播放</translation>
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
        <source>Start Record</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Stop Record</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>No right to open camera</source>
        <translation>无权限打开摄像头</translation>
    </message>
    <message>
        <source>Disconnected, click refresh</source>
        <translation>连接已断开，点击刷新</translation>
    </message>
    <message>
        <source>Please input right user-defined password</source>
        <translation>请输入正确的自定义密码</translation>
    </message>
    <message>
        <source>Please input right device password</source>
        <translation>请输入正确的设备密码</translation>
    </message>
    <message>
        <source>Play finished, clicked to replay</source>
        <translation>播放结束，点击重新播放</translation>
    </message>
    <message>
        <source>Please open camera to play video</source>
        <translation>请打开摄像头后播放视频</translation>
    </message>
</context>
<context>
    <name>SinglePlayerDlg</name>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Storage path is not existed</source>
        <translation>存储路径不存在</translation>
    </message>
    <message>
        <source>The disk is insufficient, you need to free space!</source>
        <translation>磁盘空间不足，请释放空间！</translation>
    </message>
    <message>
        <source>Press ESC or exit full screen button to escape full screen mode.</source>
        <translation>按ESC键或退出全屏按钮退出全屏模式。</translation>
    </message>
</context>
<context>
    <name>SinglePlayerWindow</name>
    <message>
        <source>Continue play</source>
        <translation>继续播放</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>设备离线</translation>
    </message>
    <message>
        <source>Video has been played in %1 minutes.Are you sure to continue ?</source>
        <translation>视频已播放%1分钟，确定继续播放吗？</translation>
    </message>
</context>
<context>
    <name>PictureViewerDlg</name>
    <message>
        <source>Previous</source>
        <translation>上一张</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一张</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>旋转</translation>
    </message>
</context>
<context>
    <name>MultiPlayerDlg</name>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Open Audio</source>
        <translation>打开声音</translation>
    </message>
</context>
</TS>
