// A process-wide instance, created on first use and never deleted.
#pragma once

template<class T>
class KwSingleton
{
public:
    static T* getInstance()
    {
        if (instance == nullptr)
            instance = new T();
        return instance;
    }

private:
    static T* instance;
};

template<class T>
T* KwSingleton<T>::instance = nullptr;
