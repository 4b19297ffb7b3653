#pragma once
// JSMyShareDlg: the embedded "Share and Authorization" page. Besides the generic queries it
// answers "showConfirmWindow" (with "true" it asks first, with anything else it closes at once;
// closing tells the page) and "setWindowTitle". GUI thread (queries), see CommonJSLoadDlg for
// the rest.
#include "Common/JSLoadUI/CommonJSLoadDlg.h"

class JSMyShareDlg : public CommonJSLoadDlg {
    Q_OBJECT
public:
    explicit JSMyShareDlg(QWidget* parent);

    void OnQuery(const QString& name, const QString& param, QString& result) override;
};
