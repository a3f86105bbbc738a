<?php
// The contract the package ships, used by PHP's own SOAP stack, which knows
// nothing of the library but the WSDL:
//
//   php contract.php WSDL USER PASSWORD
//       calls sessionclose where the WSDL says and prints "returnCode: N";
//   php -d contract.wsdl=WSDL -S 127.0.0.1:3738 contract.php
//       serves sessionclose from the WSDL: returnCode 5 for alice with the
//       password wonderland, -2 for anything else.

declare(strict_types=1);

if (PHP_SAPI === 'cli') {
    [, $wsdl, $user, $password] = $argv;
    $client = new SoapClient($wsdl, ['cache_wsdl' => WSDL_CACHE_NONE]);
    $answer = $client->sessionclose(['userName' => $user, 'encodedPassword' => base64_encode($password)]);
    echo 'returnCode: ', $answer->returnCode, "\n";
    exit(0);
}

function sessionclose(object $request): array
{
    $known = ($request->userName ?? '') === 'alice'
        && base64_decode((string)($request->encodedPassword ?? '')) === 'wonderland';
    return ['returnCode' => $known ? 5 : -2];
}

$server = new SoapServer(get_cfg_var('contract.wsdl'), ['cache_wsdl' => WSDL_CACHE_NONE]);
$server->addFunction('sessionclose');
$server->handle();
