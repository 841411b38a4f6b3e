#pragma once

// The result last worked out of a list and a few plain settings, kept: asked
// again for the same list and equal settings, it is given without working it
// out again. A screen that turns a school's thousand children into sorted
// rows does it once per change of the list, not once per opening. The same
// list is first the very same data (an implicitly shared list: nothing to
// compare); a list of its own is compared item by item, far cheaper than
// filtering, sorting and formatting it again (a list read again from the
// store on the next opening is equal, not the same), and is held from then
// on. The list is held, so that no other list can take its place at the
// same address. An empty list never takes the kept result's place.

#include <utility>

namespace kestrin {

template <typename List, typename Settings, typename Result>
class KeptResult {
public:
    // The result for `list` and `settings`: `make()` when they are not the
    // ones last asked for.
    template <typename Make>
    const Result &get(const List &list, const Settings &settings, Make &&make) {
        if (list.isEmpty()) {
            // Nothing to sort (a screen before its list comes): made at once,
            // and the kept result stays for the list about to come.
            m_empty = std::forward<Make>(make)();
            return m_empty;
        }
        if (!m_held || !(m_settings == settings) || m_list.size() != list.size() ||
            (m_list.constData() != list.constData() && !(m_list == list))) {
            m_result = std::forward<Make>(make)();
            m_settings = settings;
            m_held = true;
        }
        m_list = list;
        return m_result;
    }

private:
    bool m_held = false;
    List m_list;
    Settings m_settings{};
    Result m_result{};
    Result m_empty{};
};

} // namespace kestrin
