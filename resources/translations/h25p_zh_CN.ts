<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
