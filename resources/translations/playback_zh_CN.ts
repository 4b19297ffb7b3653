<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Playback</name>
    <message>
        <source>Cloud Record</source>
        <translation>云录像</translation>
    </message>
    <message>
        <source>Device Record</source>
        <translation>设备录像</translation>
    </message>
    <message>
        <source>File Mode</source>
        <translation>文件模式</translation>
    </message>
    <message>
        <source>Time Mode</source>
        <translation>时间模式</translation>
    </message>
</context>
<context>
    <name>PlaybackTimeAxis</name>
    <message>
        <source>Press ESC or exit full screen button to escape full screen mode.</source>
        <translation>按ESC键或点击退出全屏按钮退出全屏模式。</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>时间轴回放</translation>
    </message>
</context>
<context>
    <name>PlaybackButtonDay</name>
    <message>
        <source>MON</source>
        <translation>一</translation>
    </message>
    <message>
        <source>TUE</source>
        <translation>二</translation>
    </message>
    <message>
        <source>WED</source>
        <translation>三</translation>
    </message>
    <message>
        <source>THU</source>
        <translation>四</translation>
    </message>
    <message>
        <source>FRI</source>
        <translation>五</translation>
    </message>
    <message>
        <source>SAT</source>
        <translation>六</translation>
    </message>
    <message>
        <source>SUN</source>
        <translation>日</translation>
    </message>
</context>
<context>
    <name>PlaybackDateEditWidget</name>
    <message>
        <source>Year</source>
        <translation>年</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>月</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>日</translation>
    </message>
</context>
<context>
    <name>PlaybackBottomBar</name>
    <message>
        <source>Split 1</source>
        <translation>1分屏</translation>
    </message>
    <message>
        <source>Split 4</source>
        <translation>4分屏</translation>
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
        <translation>继续</translation>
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
        <source>Capture</source>
        <translation>抓图</translation>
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
        <source>Storage path does not exist!</source>
        <translation>存储路径不存在！</translation>
    </message>
</context>
<context>
    <name>VideoItem</name>
    <message>
        <source>Waiting to download......</source>
        <translation>等待下载......</translation>
    </message>
    <message>
        <source>Failed to download cloud record</source>
        <translation>云录像下载失败</translation>
    </message>
    <message>
        <source>Failed to download,please first click to unlock</source>
        <translation>下载失败，请先点击解锁</translation>
    </message>
</context>
<context>
    <name>PlayBackFunction</name>
    <message>
        <source>Capture success.</source>
        <translation>抓图成功。</translation>
    </message>
    <message>
        <source>Record Finished</source>
        <translation>录像完成</translation>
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
<context>
    <name>PlayBackView</name>
    <message>
        <source>Failed to download cloud record: %1</source>
        <translation>云录像下载失败：%1</translation>
    </message>
    <message>
        <source>The record or its device is no longer listed</source>
        <translation>该录像或其设备已不在列表中</translation>
    </message>
    <message>
        <source>The download could not be started</source>
        <translation>无法开始下载</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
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
        <source>No more cloud records!</source>
        <translation>没有更多云录像了！</translation>
    </message>
    <message>
        <source>No more local records!</source>
        <translation>没有更多本地录像了！</translation>
    </message>
    <message>
        <source>Are you sure to delete cloud files?</source>
        <translation>确定删除所选云录像吗？</translation>
    </message>
    <message>
        <source>Fail to delete cloud record!</source>
        <translation>云录像删除失败！</translation>
    </message>
    <message>
        <source>Delete cloud record successfully</source>
        <translation>云录像删除成功</translation>
    </message>
    <message>
        <source>No cloud record manager right!</source>
        <translation>没有云录像管理权限！</translation>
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
        <source>Are you sure to download selected files to My Files?</source>
        <translation>确定将所选文件下载到“我的文件”吗？</translation>
    </message>
    <message>
        <source>The record cannot be saved in My Files: %1</source>
        <translation>录像无法保存到“我的文件”：%1</translation>
    </message>
    <message>
        <source>Network is abnormal,please check network!</source>
        <translation>网络异常，请检查网络！</translation>
    </message>
    <message>
        <source>Success to download cloud record.</source>
        <translation>云录像下载成功。</translation>
    </message>
    <message>
        <source>The operation will terminate the downloading tasks,are you sure to continue?</source>
        <translation>此操作将终止正在下载的任务，确定继续吗？</translation>
    </message>
    <message>
        <source>Play finished, clicked to replay</source>
        <translation>播放结束，点击重新播放</translation>
    </message>
</context>
</TS>
