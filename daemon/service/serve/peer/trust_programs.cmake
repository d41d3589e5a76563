# The copy's programs the trust files list, as "{identifier}:{program in bin}", in the order both
# trust steps write them (the first start's writer in first_start_trust.h keeps the same order).
# pelk-finder asks the daemon for the file manager's badges, which runs it from its module;
# pelk-provider-host relays a drive's items to a presentation as the provider.
set(PELK_TRUST_PROGRAMS "com.omberlux.pelkos:pelkDrive" "com.omberlux.pelkos.finder:pelk-finder"
    "pelkos-daemon:pelkos-daemon" "pelkos-smb:pelkos-smb" "com.omberlux.pelkos.provider:pelk-provider-host")
