/*
 * Adds nothing to QPushButton's behaviour; the constructor just forwards the parent.
 */
#include "KTGui/KTPushButton.h"

namespace KTGUI {

KTPushButton::KTPushButton(QWidget* parent) : QPushButton(parent) {}

KTPushButton::~KTPushButton() = default;

}  // namespace KTGUI
