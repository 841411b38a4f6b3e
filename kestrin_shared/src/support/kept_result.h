#pragma once

// The result last worked out of a list and a few plain settings, kept: asked
// again for the very same list (an implicitly shared list: the same data,
// not merely equal data) and equal settings, it is given without working it
// out again. A screen that turns a school's thousand children into sorted
// rows does it once per change of the list, not once per opening. The list
// is held, so that no other list can take its place at the same address.

#include <utility>

namespace kestrin {

template <typename List, typename Settings, typename Result>
class KeptResult {
public:
    // The result for `list` and `settings`: `make()` when they are not the
    // ones last asked for.
    template <typename Make>
    const Result &get(const List &list, const Settings &settings, Make &&make) {
        if (!m_held || m_list.constData() != list.constData() || m_list.size() != list.size() ||
            !(m_settings == settings)) {
            m_result = std::forward<Make>(make)();
            m_list = list;
            m_settings = settings;
            m_held = true;
        }
        return m_result;
    }

private:
    bool m_held = false;
    List m_list;
    Settings m_settings{};
    Result m_result{};
};

} // namespace kestrin
