<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UserInfoDlg</name>
    <message>
        <source>System Config</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Are you sure to logout?</source>
        <translation>确定退出登录吗？</translation>
    </message>
</context>
<context>
    <name>ModifyUserPasswordDlg</name>
    <message>
        <source>old password:</source>
        <translation>旧密码：</translation>
    </message>
    <message>
        <source>new password:</source>
        <translation>新密码：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm to modify</source>
        <translation>确认修改</translation>
    </message>
    <message>
        <source>Please input a password combined with 8-32 letters, numbers or symbols!</source>
        <translation>请输入8-32位字母、数字或符号组合的密码！</translation>
    </message>
    <message>
        <source>Please input the old password</source>
        <translation>请输入旧密码</translation>
    </message>
    <message>
        <source>Please input the new password</source>
        <translation>请输入新密码</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Show Password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Modify Password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>Password length can not be less than 6.</source>
        <translation>密码长度不能少于6位。</translation>
    </message>
    <message>
        <source>Password length can not be less than 8.</source>
        <translation>密码长度不能少于8位。</translation>
    </message>
    <message>
        <source>Password contains not support symbol.</source>
        <translation>密码包含不支持的符号。</translation>
    </message>
    <message>
        <source>The password is too simple!</source>
        <translation>密码过于简单！</translation>
    </message>
    <message>
        <source>The weak password check is unavailable, the password cannot be changed now.</source>
        <translation>弱密码检查不可用，暂时无法修改密码。</translation>
    </message>
    <message>
        <source>ModifyUserPasswordDlg</source>
        <translation>修改密码</translation>
    </message>
</context>
<context>
    <name>ModifyUserImageDlg</name>
    <message>
        <source>Modify Image</source>
        <translation>修改头像</translation>
    </message>
    <message>
        <source>Confirm to Upload</source>
        <translation>确认上传</translation>
    </message>
    <message>
        <source>Reselection</source>
        <translation>重新选择</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Please select a picture!</source>
        <translation>请选择图片！</translation>
    </message>
    <message>
        <source>Failed to save the picture!</source>
        <translation>图片保存失败！</translation>
    </message>
</context>
<context>
    <name>ImageSelectArea</name>
    <message>
        <source>Select User Image</source>
        <translation>选择头像</translation>
    </message>
    <message>
        <source>Images (*.png *.bmp *.jpg)</source>
        <translation>图片 (*.png *.bmp *.jpg)</translation>
    </message>
    <message>
        <source>The picture is invalid! </source>
        <translation>图片无效！</translation>
    </message>
    <message>
        <source>The size of the picture is too small! </source>
        <translation>图片尺寸太小！</translation>
    </message>
</context>
<context>
    <name>JSMyFriendDlg</name>
    <message>
        <source>My Friend</source>
        <translation>我的好友</translation>
    </message>
</context>
<context>
    <name>JSMyShareDlg</name>
    <message>
        <source>Share and Authorization</source>
        <translation>分享与授权</translation>
    </message>
    <message>
        <source>Are you sure to exit share and authorization?</source>
        <translation>确定退出分享与授权吗？</translation>
    </message>
</context>
</TS>
