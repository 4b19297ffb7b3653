/*
 * Only forwards the parent to QPushButton; clicks work as in the base.
 */
#include "KTGui/KTNormalPushButton.h"

namespace KTGUI {

KTNormalPushButton::KTNormalPushButton(QWidget* parent) : QPushButton(parent) {}

KTNormalPushButton::~KTNormalPushButton() = default;

}  // namespace KTGUI
