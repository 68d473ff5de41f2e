// The installer's own words (NSIS's language files give the rest of its
// pages). Not compiled: scripts/update-pot takes the texts into the
// translators' template, and tools/installer_texts.py makes the installer's
// LangStrings from them and the catalogs. "%s" stands for the path of
// aworld.exe in the folder the player chose.
INSTALLER_TEXT(DIRECTORY_TOP,
               N_("Choose your Zelquin Ruzevu community folder: the folder that holds the \"aworld\" "
                  "folder with aworld.exe. The launcher is installed there, beside \"aworld\"."))
INSTALLER_TEXT(DIRECTORY_DESTINATION, N_("Community folder"))
// TRANSLATORS: asked when the chosen folder holds no aworld.exe; %s is its path.
INSTALLER_TEXT(NO_AWORLD_QUESTION,
               N_("%s was not found.\n\nThe launcher starts the community's programs from the "
                  "\"aworld\" folder beside it, so this does not look like your community "
                  "folder.\n\nInstall here anyway?"))
INSTALLER_TEXT(NO_AWORLD_WARNING, N_("Warning: %s was not found."))
