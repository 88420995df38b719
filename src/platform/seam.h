#pragma once

#include <memory>

// A platform facility behind a small interface: one implementation in use at a time, the real
// one unless a test has put a double in its place. The real one is made where it is written,
// by the interface's own file. Its header declares
//
//     template<> std::shared_ptr<ImagePicker> Seam<ImagePicker>::makeReal();
//     extern template class Seam<ImagePicker>;
//
// and its source defines that function and says `template class Seam<ImagePicker>;`, so the
// implementation in use is held in one place, the core, for the product and the tests alike.
template<class Interface>
class Seam
{
public:
    virtual ~Seam() = default;

    static Interface &instance();
    // The double in use from now on; none puts the real implementation back.
    static void setForTesting(std::shared_ptr<Interface> replacement);

private:
    static std::shared_ptr<Interface> makeReal();
    static std::shared_ptr<Interface> &current();
};

template<class Interface>
Interface &Seam<Interface>::instance()
{
    return *current();
}

template<class Interface>
void Seam<Interface>::setForTesting(std::shared_ptr<Interface> replacement)
{
    current() = replacement ? std::move(replacement) : makeReal();
}

template<class Interface>
std::shared_ptr<Interface> &Seam<Interface>::current()
{
    static std::shared_ptr<Interface> inUse = makeReal();
    return inUse;
}
