#pragma once

// What a detail screen makes of the id in its location: an id that cannot
// name a row (empty, not a row id) is not asked for, and a read that answers
// that no row has the id is "not found", not a failure to load. Either way
// the screen says so, with a way back, instead of waiting for ever.

#include "state/async_value.h"

#include <QString>

#include <exception>

namespace kestrin {

// Whether `id` has the form of a row id (a UUID, in any case).
bool looksLikeRowId(const QString &id);

// Whether a failed read says that no row has the id asked for (the backend
// answered no row, or refused the id as no row id), rather than that the
// backend could not be reached.
bool namesNoRow(const std::exception_ptr &error);

// Whether a settled read of one row ended in "no such row".
template<class T>
bool readNamesNoRow(const AsyncValue<T> &value) {
    return !value.isLoading() && !value.hasValue() && value.hasError() && namesNoRow(value.error());
}

} // namespace kestrin
