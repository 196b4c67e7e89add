#include "QtKeys.h"

#include <Qt>

namespace {

// Qt's keys for the codes the game reads; nothing else is translated.
constexpr struct {
    int qtKey;
    int virtualKey;
} kGameKeys[] = {
    {Qt::Key_Alt, vk::Menu},  {Qt::Key_Escape, vk::Escape}, {Qt::Key_Space, vk::Space},
    {Qt::Key_Left, vk::Left}, {Qt::Key_Up, vk::Up},         {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
};

} // namespace

int VirtualKeyFromQt(int qtKey) {
    for (const auto& key : kGameKeys) {
        if (key.qtKey == qtKey) {
            return key.virtualKey;
        }
    }
    return 0;
}
