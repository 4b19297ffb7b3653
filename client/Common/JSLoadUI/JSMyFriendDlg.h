#pragma once
// JSMyFriendDlg: the embedded "My Friend" page. Besides the generic queries it answers
// "openFriendApplicationList" (emits SignalClearNotDealFriend) and "deleteFriend", whose
// parameter must be a JSON object with a decimal string "friendId"; anything else answers the
// failure text and sends nothing. GUI thread (queries), see CommonJSLoadDlg for the rest.
#include "Common/JSLoadUI/CommonJSLoadDlg.h"

class JSMyFriendDlg : public CommonJSLoadDlg {
    Q_OBJECT
public:
    explicit JSMyFriendDlg(QWidget* parent);

    void OnQuery(const QString& name, const QString& param, QString& result) override;

    // The friend id of a "deleteFriend" parameter; false when it is not a JSON object with a
    // decimal string "friendId" that fits 64 bits.
    static bool ParseFriendId(const QString& param, qint64* id);

Q_SIGNALS:
    void SignalClearNotDealFriend();
};
