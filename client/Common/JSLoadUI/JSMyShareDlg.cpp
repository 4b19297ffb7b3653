/*
 * Sets up a window-modal dialog for a web page whose script can close and retitle it; other
 * queries go on to CommonJSLoadDlg::OnQuery.
 */
#include "Common/JSLoadUI/JSMyShareDlg.h"

#include "Common/QCommon.h"

JSMyShareDlg::JSMyShareDlg(QWidget* parent) : CommonJSLoadDlg(parent, true, true)
{
    setWindowFlags(windowFlags() | Qt::Dialog);
    setAttribute(Qt::WA_DeleteOnClose);
    SetSizeLimits(QStringLiteral("1000,626"), QString());
    setWindowModality(Qt::WindowModal);
    SetMoveTarget(this, true);
    SetTitle(tr("Share and Authorization"), QString());
}

void JSMyShareDlg::OnQuery(const QString& name, const QString& param, QString& result)
{
    if (name == QLatin1String("showConfirmWindow")) {
        // The && asks only for "true"; an answer other than 1 keeps the dialog open, and every
        // other parameter goes straight to OnBtnClosed().
        if (param == QLatin1String("true")
            && QCommon::ShowMsgBox(this, tr("Are you sure to exit share and authorization?"), 3, -1) != 1)
            return;
        OnBtnClosed();
        return;
    }
    if (name == QLatin1String("setWindowTitle")) {
        SetTitle(param, QString());
        return;
    }
    CommonJSLoadDlg::OnQuery(name, param, result);
}
