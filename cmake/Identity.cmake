# The product's identity: the one table that the code (corvane_identity.h, generated
# into the build tree), the version blocks, the manifests, the signature and the tests
# take their names and versions from. Plain set() lines, so a shell script can read
# them too; a configured tree's own values (after any -D setting) are in
# <build>/generated/corvane_identity.h and <build>/identity.env.
set(CORVANE_IDENTITY_MAKER "TOLVA")
set(CORVANE_IDENTITY_MAKER_SHORT "tolva")
set(CORVANE_IDENTITY_PRODUCT_ID "Corvane")
set(CORVANE_IDENTITY_VERSION_TAG "Ver.1.0.0")
set(CORVANE_IDENTITY_FILE_VERSION "1.0.0.2")
set(CORVANE_IDENTITY_ASSEMBLY_VERSION "1.0.0.0")
set(CORVANE_IDENTITY_HELP_URL "https://www.tolva.example/")
