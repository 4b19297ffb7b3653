#pragma once
// TEMPORARY: stands in for the application core's services until they are merged.
#include <QImage>
#include <QString>

#include "Common/ToastParam.h"

class QWidget;

namespace KitShim {
QWidget* MainWindow();
void SetMainWindow(QWidget* window);
QImage* GetLocalPic(const QString& path);
int GetDisplayLength(const QString& text);
void ShowToast(const ToastParam_t& param);
}  // namespace KitShim
namespace KitShim {
QString UiFontFamily();
}
namespace KitShim {
QString LanguageCode();
}
