/*
 * Only hands the parent to QPushButton; the behaviour is entirely the base's.
 */
#include "KTGui/KTNormalImpPushButton.h"

namespace KTGUI {

KTNormalImpPushButton::KTNormalImpPushButton(QWidget* parent) : QPushButton(parent) {}

KTNormalImpPushButton::~KTNormalImpPushButton() = default;

}  // namespace KTGUI
