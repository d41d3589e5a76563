// Overloaded: a visitor made of several lambdas, one per case of a std::variant.
#pragma once

namespace pelk::platform {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace pelk::platform
