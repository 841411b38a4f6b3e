#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kestrin {

// An operation that a provider or service does not implement by itself (for
// example a value that start-up must supply).
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The message of an exception, whatever its type (for the log).
QString errorMessage(const std::exception_ptr &error);

// How an error is worded for the user: a sentence in the user's language, or
// none to leave the error's own message. The app installs its wording of
// backend failures once.
using UserErrorWording = std::optional<QString> (*)(const std::exception_ptr &);
void setUserErrorWording(UserErrorWording wording);
// The text of an error as the user sees it (in a screen's "Error: …").
QString userErrorText(const std::exception_ptr &error);

// The three states of an asynchronous value. Loading and error may still carry
// the value that was there before, so a screen can keep showing it.
template<class T>
class AsyncValue {
public:
    AsyncValue() : m_loading(true) {}

    static AsyncValue loading() { return AsyncValue(); }
    // `fromCache`: the value is the copy kept on this machine, answered
    // because the backend could not be read.
    static AsyncValue data(T value, bool fromCache = false) {
        AsyncValue v;
        v.m_loading = false;
        v.m_value.emplace(std::move(value));
        v.m_fromCache = fromCache;
        return v;
    }
    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v;
        v.m_loading = false;
        v.m_error = std::move(error);
        return v;
    }

    // This value, keeping the previous one's value when this one has none.
    AsyncValue withPrevious(const AsyncValue &previous) const {
        AsyncValue v = *this;
        if (!v.m_value && previous.m_value && (v.m_loading || v.m_error)) {
            v.m_value = previous.m_value;
            v.m_fromCache = previous.m_fromCache;
        }
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return static_cast<bool>(m_error); }
    bool isData() const { return !m_loading && !m_error; }
    // Whether the value held came from the local cache instead of the backend.
    bool isFromCache() const { return m_value && m_fromCache; }

    // The value; throws the error (or a logic error while loading) when there is none.
    const T &value() const {
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw std::logic_error("AsyncValue has no value yet");
    }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    std::exception_ptr error() const { return m_error; }
    // As the user sees it.
    QString errorText() const { return m_error ? userErrorText(m_error) : QString(); }

    template<class F>
    auto map(F &&f) const -> AsyncValue<decltype(f(std::declval<const T &>()))> {
        using U = decltype(f(std::declval<const T &>()));
        AsyncValue<U> out = m_error ? AsyncValue<U>::error(m_error) : AsyncValue<U>::loading();
        if (!m_loading && !m_error)
            return AsyncValue<U>::data(f(*m_value), m_fromCache);
        return out;
    }

    bool operator==(const AsyncValue &o) const
        requires std::equality_comparable<T>
    {
        return m_loading == o.m_loading && m_error == o.m_error && m_value == o.m_value &&
               m_fromCache == o.m_fromCache;
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_loading = true;
    bool m_fromCache = false;
};

} // namespace kestrin
