// The argument list of the sample and envelope tools: a counted row of
// 4-byte values, each read by the tool either as a signed 32-bit integer or
// as a single-precision float. An index outside the row reads as 0, so a
// tool given fewer values than it knows sees zeros for the rest.
#pragma once

#include "core/KwTypes.h"

#include <cstring>

class FilterParameters
{
public:
    union Parameter
    {
        kw_int32 intPart;
        float floatPart;
    };

    explicit FilterParameters(kw_int32 numParameters)
        : count(numParameters > 0 ? numParameters : 0), values(count ? new Parameter[count] : nullptr)
    {
        if (values)
            std::memset(values, 0, sizeof(Parameter) * static_cast<size_t>(count));
    }

    FilterParameters(const FilterParameters& other) : count(0), values(nullptr) { copyFrom(other); }

    FilterParameters& operator=(const FilterParameters& other)
    {
        if (this != &other) {
            delete[] values;
            values = nullptr;
            count = 0;
            copyFrom(other);
        }
        return *this;
    }

    ~FilterParameters() { delete[] values; }

    kw_int32 getNumParameters() const { return count; }

    Parameter getParameter(kw_int32 index) const
    {
        if (index < 0 || index >= count) {
            Parameter zero;
            zero.intPart = 0;
            return zero;
        }
        return values[index];
    }

    void setParameter(kw_int32 index, Parameter value)
    {
        if (index >= 0 && index < count)
            values[index] = value;
    }

    void setInt(kw_int32 index, kw_int32 value)
    {
        Parameter p;
        p.intPart = value;
        setParameter(index, p);
    }

    void setFloat(kw_int32 index, float value)
    {
        Parameter p;
        p.floatPart = value;
        setParameter(index, p);
    }

    kw_int32 getInt(kw_int32 index) const { return getParameter(index).intPart; }
    float getFloat(kw_int32 index) const { return getParameter(index).floatPart; }

private:
    void copyFrom(const FilterParameters& other)
    {
        count = other.count;
        values = count ? new Parameter[count] : nullptr;
        if (values)
            std::memcpy(values, other.values, sizeof(Parameter) * static_cast<size_t>(count));
    }

    kw_int32 count;
    Parameter* values;
};
