// SPDX-License-Identifier: GPL-3.0-or-later
// One value object per parameter. `raw` is shared between the host's main thread and the
// audio thread: each access is a single relaxed atomic load or store, lock-free.
// No SDK header: the state and host-parameter operations only name the SDK's types here and
// are defined in value.cpp (include value.hpp to call them).
#pragma once

#include "../dsp/scale.hpp"

#include <atomic>
#include <cstdint>
#include <string>

namespace Steinberg {

// The SDK's types, as it declares them (its 32-bit result is a long under MSVC).
#if defined(_WIN32) && !defined(__GNUC__)
using tresult = long;
#else
using tresult = int;
#endif
class IBStreamer;
namespace Vst {
class ParameterContainer;
} // namespace Vst

// What a host shows of a value, by its ID: its names, the unit, the steps of a whole number,
// and its values as text and back. Without one, the host sees the identifier, no unit, no
// steps and the raw value with 16 decimals.
class HostForm {
public:
  virtual ~HostForm() = default;
  virtual std::string title(uint32_t id) const = 0;
  virtual std::string shortTitle(uint32_t id) const = 0;
  virtual std::string units(uint32_t id) const = 0;
  virtual int32_t stepCount(uint32_t id) const = 0;
  // A normalized value in 0..1 as text.
  virtual std::string text(uint32_t id, double normalized) const = 0;
  // Typed text (UTF-8) as a normalized value, limited to 0..1; false leaves it alone.
  virtual bool read(uint32_t id, const std::string &text, double &normalized) const = 0;
};

class ValueInterface {
public:
  virtual ~ValueInterface() = default;
  virtual uint32_t getInt() const = 0;
  virtual float getFloat() const = 0;
  virtual double getDouble() const = 0;
  virtual double getNormalized() const = 0;
  virtual double getDefaultNormalized() const = 0;
  virtual void setFromInt(uint32_t value) = 0;
  virtual void setFromFloat(double value) = 0;
  virtual void setFromNormalized(double value) = 0;
  virtual tresult setState(IBStreamer &streamer) = 0;
  virtual tresult getState(IBStreamer &streamer) = 0;
  virtual tresult addParameter(Vst::ParameterContainer &parameters) = 0;
  virtual uint32_t getId() const = 0;
  virtual void setId(uint32_t id) = 0;
};

namespace Detail {
// Truncation toward zero without the undefined conversion of a negative or NaN double:
// those give 0, values past the 32-bit range give its top.
inline uint32_t truncateToUInt32(double x)
{
  if (!(x >= 0.0)) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return uint32_t(x);
}

} // namespace Detail

template<typename Scale> class DoubleValue : public ValueInterface {
  static_assert(std::atomic<double>::is_always_lock_free, "raw must be lock-free");

public:
  DoubleValue(double defaultNormalized, const Scale &scale, const char *name, int32_t flags,
              const HostForm *hostForm = nullptr)
    : defaultNormalized(defaultNormalized)
    , raw(scale.map(defaultNormalized))
    , scale(scale)
    , name(name)
    , flags(flags)
    , hostForm(hostForm)
  {
  }

  uint32_t getInt() const override { return Detail::truncateToUInt32(load()); }
  float getFloat() const override { return float(load()); }
  double getDouble() const override { return load(); }
  double getNormalized() const override { return scale.invmap(load()); }
  double getDefaultNormalized() const override { return defaultNormalized; }

  void setFromInt(uint32_t value) override { store(limit(double(value))); }
  void setFromFloat(double value) override { store(limit(value)); }
  // Limited to 0..1; NaN gives 0.
  void setFromNormalized(double value) override { store(scale.map(SomeDSP::clamp01(value))); }

  tresult setState(IBStreamer &streamer) override;
  tresult getState(IBStreamer &streamer) override;
  tresult addParameter(Vst::ParameterContainer &parameters) override;

  uint32_t getId() const override { return id; }
  void setId(uint32_t value) override { id = value; }

  const std::string &getName() const { return name; }
  const Scale &getScale() const { return scale; }

private:
  double load() const { return raw.load(std::memory_order_relaxed); }
  void store(double x) { raw.store(x, std::memory_order_relaxed); }
  double limit(double x) const
  {
    return SomeDSP::limitTo(x, double(scale.getMin()), double(scale.getMax()));
  }

  double defaultNormalized;
  std::atomic<double> raw;
  const Scale &scale;
  std::string name;
  int32_t flags;
  const HostForm *hostForm; // not owned
  uint32_t id = 0;
};

class UIntValue : public ValueInterface {
  static_assert(std::atomic<uint32_t>::is_always_lock_free, "raw must be lock-free");

public:
  using Scale = SomeDSP::UIntScale<double>;

  UIntValue(uint32_t defaultRaw, const Scale &scale, const char *name, int32_t flags,
            const HostForm *hostForm = nullptr)
    : scale(scale)
    , defaultNormalized(double(defaultRaw) / double(scale.getMax()))
    , raw(defaultRaw <= scale.getMax() ? defaultRaw : scale.getMax())
    , name(name)
    , flags(flags)
    , hostForm(hostForm)
  {
  }

  uint32_t getInt() const override { return load(); }
  float getFloat() const override { return float(load()); }
  double getDouble() const override { return double(load()); }
  double getNormalized() const override { return scale.invmap(double(load())); }
  double getDefaultNormalized() const override { return defaultNormalized; }

  void setFromInt(uint32_t value) override
  {
    store(value > scale.getMax() ? scale.getMax() : value);
  }
  // NaN and negative input give 0 rather than an undefined conversion.
  void setFromFloat(double value) override { store(scale.fromReal(value)); }
  // Limited to 0..1; NaN gives 0.
  void setFromNormalized(double value) override { store(scale.map(SomeDSP::clamp01(value))); }

  tresult setState(IBStreamer &streamer) override;
  tresult getState(IBStreamer &streamer) override;
  tresult addParameter(Vst::ParameterContainer &parameters) override;

  uint32_t getId() const override { return id; }
  void setId(uint32_t value) override { id = value; }

  const std::string &getName() const { return name; }
  const Scale &getScale() const { return scale; }

private:
  uint32_t load() const { return raw.load(std::memory_order_relaxed); }
  void store(uint32_t x) { raw.store(x, std::memory_order_relaxed); }

  const Scale &scale;
  double defaultNormalized;
  std::atomic<uint32_t> raw;
  std::string name;
  int32_t flags;
  const HostForm *hostForm; // not owned
  uint32_t id = 0;
};

extern template class DoubleValue<SomeDSP::LinearScale<double>>;
extern template class DoubleValue<SomeDSP::DecibelScale<double>>;
extern template class DoubleValue<SomeDSP::NegativeDecibelScale<double>>;

} // namespace Steinberg

// Store interface: what the editor asks of its private store.
class ParameterInterface {
public:
  virtual ~ParameterInterface() = default;
  virtual double getDefaultNormalized(int32_t id) = 0;
};
