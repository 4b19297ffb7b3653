/*
 * Passes the parent to QPushButton and adds no behaviour of its own.
 */
#include "KTGui/KTImpPushButton.h"

namespace KTGUI {

KTImpPushButton::KTImpPushButton(QWidget* parent) : QPushButton(parent) {}

KTImpPushButton::~KTImpPushButton() = default;

}  // namespace KTGUI
