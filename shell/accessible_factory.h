#pragma once

// Registers how the toolkit reads a class of ours to a screen reader, once
// for the whole program however many widgets of the class are made.

#include <QAccessible>

namespace kv {

void installAccessibleFactoryOnce(QAccessible::InterfaceFactory factory);

} // namespace kv
