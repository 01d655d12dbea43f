// src/install/InstallWorker.cpp: placeholder until installation lands.
#include "install/Install.h"

int StartInstallWorker()
{
    return 1;
}
