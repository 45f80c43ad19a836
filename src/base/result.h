// base/result.h: a value or the text of what went wrong, for calls that can fail.
//
//   auto r = platform::TcpStream::connect(host, port, 3000ms);
//   if (!r) return r.error();
//   use(*r);
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error e) : v_(std::move(e)) {}

    explicit operator bool() const { return v_.index() == 0; }
    T& operator*() { return std::get<0>(v_); }
    const T& operator*() const { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    const std::string& error() const { return std::get<1>(v_).text; }
    // For callers to whom every failure means the same, as "no reply" does to a reader.
    T valueOr(T fallback) const& { return *this ? std::get<0>(v_) : std::move(fallback); }
    T valueOr(T fallback) && { return *this ? std::move(std::get<0>(v_)) : std::move(fallback); }

private:
    std::variant<T, Error> v_;
};

// For calls that have nothing to return but may fail.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error e) : err_(std::move(e.text)), failed_(true) {}
    static Status ok() { return {}; }
    explicit operator bool() const { return !failed_; }
    const std::string& error() const { return err_; }

private:
    std::string err_;
    bool failed_ = false;
};

} // namespace base
