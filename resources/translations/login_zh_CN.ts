<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LoginDlg</name>
    <message>
        <source>veskPro</source>
        <translation>veskPro</translation>
    </message>
    <message>
        <source>Tarvolin</source>
        <translation>Tarvolin</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Forget Password</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>New User Register</source>
        <translation>新用户注册</translation>
    </message>
    <message>
        <source>Loging</source>
        <translation>正在登录</translation>
    </message>
    <message>
        <source>Cancel Login</source>
        <translation>取消登录</translation>
    </message>
    <message>
        <source>Please create enterprise first</source>
        <translation>请先创建企业</translation>
    </message>
    <message>
        <source>Create enterprise</source>
        <translation>创建企业</translation>
    </message>
    <message>
        <source>Please input phone/email</source>
        <translation>请输入手机号/邮箱</translation>
    </message>
    <message>
        <source>Please input password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>Please input verivication code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Please enter account or password!</source>
        <translation>请输入账号和密码！</translation>
    </message>
    <message>
        <source>Network is abnormal,please check network!</source>
        <translation>网络异常，请检查网络！</translation>
    </message>
    <message>
        <source>Username or password is error!</source>
        <translation>用户名或密码错误！</translation>
    </message>
    <message>
        <source>Login failed, please modify password!</source>
        <translation>登录失败，请修改密码！</translation>
    </message>
    <message>
        <source>Frequent operation. Please try again later!</source>
        <translation>操作过于频繁，请稍后再试！</translation>
    </message>
    <message>
        <source>Client IP is locked.</source>
        <translation>客户端IP已被锁定。</translation>
    </message>
    <message>
        <source>You have tried error password too many times,the account will be locked 5 minutes!</source>
        <translation>密码错误次数过多，账号将被锁定5分钟！</translation>
    </message>
    <message>
        <source>Failed to get image code!</source>
        <translation>获取图形验证码失败！</translation>
    </message>
    <message>
        <source>Image code is error,please enter again!</source>
        <translation>图形验证码错误，请重新输入！</translation>
    </message>
    <message>
        <source>Image code expired,please enter again!</source>
        <translation>图形验证码已过期，请重新输入！</translation>
    </message>
    <message>
        <source>Failed to verify image code!</source>
        <translation>图形验证码校验失败！</translation>
    </message>
    <message>
        <source>Hide Login</source>
        <translation>隐藏登录窗口</translation>
    </message>
    <message>
        <source>Show Login</source>
        <translation>显示登录窗口</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
</context>
</TS>
