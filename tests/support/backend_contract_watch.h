#pragma once

// Every test program holds the app's requests to its stand-ins to the backend
// contract (backend_contract_watch.cpp). While one of these lives, it does
// not: a test of the backend client itself, asking for a table, procedure or
// function on purpose that no backend has.

namespace kestrin::test {

class ProbesOutsideTheContract {
public:
    ProbesOutsideTheContract();
    ~ProbesOutsideTheContract();
    ProbesOutsideTheContract(const ProbesOutsideTheContract &) = delete;
    ProbesOutsideTheContract &operator=(const ProbesOutsideTheContract &) = delete;
};

} // namespace kestrin::test
